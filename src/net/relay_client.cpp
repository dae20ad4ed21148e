/*
 * Connects to the relay over libwebsockets. Each RelayConnection owns its own context, and that
 * context's user pointer is the connection, so clientCallback finds its state from any wsi. Queued
 * messages leave one per writable callback. Incoming fragments are joined, decoded by
 * decodeRelayEvent and queued as events. Every way the connection can end becomes exactly one
 * RelayClosed through reportClosed. pollRelay services the context through serviceFor until an
 * event is queued or the wait runs out, then hands the events over. closeRelay sets closing so the
 * queue drains before the close frame, services for up to a second, then destroys the context and
 * frees the connection.
 */
#include "net/relay_client.h"

#include <libwebsockets.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <cstring>
#include <deque>

struct RelayConnection {
    lws_sorted_usec_list_t wakeTimer{}; // ends a pollRelay that waits for nothing
    lws_context* context = nullptr;
    lws* wsi = nullptr;
    bool established = false;
    bool closedReported = false; // RelayClosed queued
    // Set by handOverRelayEvents once RelayClosed has reached the caller; after that pollRelay
    // stops servicing and relayConnectionOpen reports false.
    bool closedHandedOver = false;
    // Set only by closeRelay: queueBytes refuses new messages, and writeNext sends the close frame
    // once outgoing is empty.
    bool closing = false;
    // Set by onWake when serviceFor's deadline passes, which ends its service loop even with no
    // event queued.
    bool woken = false;
    std::deque<std::vector<uint8_t>> outgoing;
    std::vector<uint8_t> incoming; // fragments of the message being received
    std::deque<RelayEvent> events;
    // Taken from the relay's close frame; while it is nonzero, reportClosed reports the relay's
    // reason instead of the local one.
    uint16_t closeCode = 0;
    std::string closeReason;
    // Reused for every write, since lws_write needs LWS_PRE bytes of room in front of the payload.
    std::vector<uint8_t> writeBuffer;
    long certificateCheck = X509_V_OK; // OpenSSL's verdict on the relay's certificate, for wss://
};

namespace {

std::string chosenCaFile;
// Kept apart from the path so that an explicit "" (the system's certificates alone) still
// overrides BOUNZER_CA_FILE.
bool caFileChosen = false;

// An explicit choice wins even when it is empty; otherwise the environment's value is used, and ""
// when that is unset.
std::string relayCaFile()
{
    if (caFileChosen)
        return chosenCaFile;
    const char* fromEnvironment = std::getenv("BOUNZER_CA_FILE");
    return fromEnvironment ? fromEnvironment : "";
}

// What a failed certificate check comes to, in words a player reads.
std::string certificateRefusal(long result)
{
    struct Words {
        long result;
        const char* words;
    };
    // Several different verification results share one wording, because a player only needs to
    // know that no trusted signer was found.
    static const Words table[] = {
        {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, "ITS CERTIFICATE IS SIGNED BY NO ONE THIS COMPUTER TRUSTS"},
        {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "ITS CERTIFICATE IS SIGNED BY NO ONE THIS COMPUTER TRUSTS"},
        {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, "ITS CERTIFICATE IS SIGNED BY NO ONE THIS COMPUTER TRUSTS"},
        {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "ITS CERTIFICATE IS SIGNED BY NO ONE THIS COMPUTER TRUSTS"},
        {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, "ITS CERTIFICATE IS SIGNED BY NO ONE THIS COMPUTER TRUSTS"},
        {X509_V_ERR_CERT_HAS_EXPIRED, "ITS CERTIFICATE HAS EXPIRED"},
        {X509_V_ERR_CERT_NOT_YET_VALID, "ITS CERTIFICATE IS NOT VALID YET"},
        {X509_V_ERR_HOSTNAME_MISMATCH, "ITS CERTIFICATE IS FOR ANOTHER ADDRESS"},
        {X509_V_ERR_IP_ADDRESS_MISMATCH, "ITS CERTIFICATE IS FOR ANOTHER ADDRESS"},
        {X509_V_ERR_CERT_REVOKED, "ITS CERTIFICATE WAS REVOKED"},
    };
    // The first matching entry gives the words; any result not in the table gets the generic
    // ending.
    for (const Words& entry : table)
        if (entry.result == result)
            return std::string(relayNotTrusted) + ": " + entry.words;
    return std::string(relayNotTrusted) + ": ITS CERTIFICATE FAILED THE CHECK";
}

RelayConnection* connectionOf(lws* wsi)
{
    // Every wsi belongs to the connection's own context, and openRelayConnection made the
    // connection that context's user pointer.
    return static_cast<RelayConnection*>(lws_context_user(lws_get_context(wsi)));
}

void reportClosed(RelayConnection* connection, std::string why)
{
    // Only the first report queues an event, so a connection error followed by CLIENT_CLOSED still
    // yields a single RelayClosed.
    if (connection->closedReported)
        return;
    connection->closedReported = true;
    // The wsi is not used after the connection ends, so closeRelay and queueBytes stop asking for
    // writable callbacks on it.
    connection->wsi = nullptr;
    RelayEvent event;
    event.kind = RelayClosed;
    event.closeCode = connection->closeCode;
    event.closeReason = connection->closeCode ? connection->closeReason : std::move(why);
    connection->events.push_back(std::move(event));
}

// Writes one queued message per writable callback; returning -1 makes libwebsockets close the
// connection.
int writeNext(lws* wsi, RelayConnection* connection)
{
    // What was queued leaves before the close frame: a site's last inputs are
    // what the others step its final frames on.
    if (connection->closing && connection->outgoing.empty()) {
        lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
        return -1;
    }
    if (connection->outgoing.empty())
        return 0;
    const std::vector<uint8_t>& message = connection->outgoing.front();
    connection->writeBuffer.resize(LWS_PRE + message.size());
    std::memcpy(connection->writeBuffer.data() + LWS_PRE, message.data(), message.size());
    // A short write counts as a failure and ends the connection rather than being retried.
    if (lws_write(wsi, connection->writeBuffer.data() + LWS_PRE, message.size(), LWS_WRITE_BINARY) <
        static_cast<int>(message.size()))
        return -1;
    connection->outgoing.pop_front();
    // Asks for another callback while messages remain, or while a close frame is still due after
    // the last message.
    if (!connection->outgoing.empty() || connection->closing)
        lws_callback_on_writable(wsi);
    return 0;
}

int clientCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len)
{
    RelayConnection* connection = wsi ? connectionOf(wsi) : nullptr;
    switch (reason) {
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        // Messages queued before the handshake finished have been waiting for this point to be
        // written.
        connection->established = true;
        if (!connection->outgoing.empty() || connection->closing)
            lws_callback_on_writable(wsi);
        return 0;
    case LWS_CALLBACK_CLIENT_RECEIVE: {
        const auto* bytes = static_cast<const uint8_t*>(in);
        bool final = lws_is_final_fragment(wsi) != 0;
        // A message that arrives whole in one frame is decoded in place; fragments collect in
        // incoming until the final one.
        if (!final || !connection->incoming.empty()) {
            connection->incoming.insert(connection->incoming.end(), bytes, bytes + len);
            // Caps a reassembled message at 4 * maxSendBytes, i.e. 4096 bytes, matching the
            // protocol's receive buffer.
            if (connection->incoming.size() > 4 * maxSendBytes)
                return -1;
            if (!final)
                return 0;
            bytes = connection->incoming.data();
            len = connection->incoming.size();
        }
        // Anything that is not an envelope the relay would send ends the connection.
        RelayEvent event;
        const bool taken = decodeRelayEvent(bytes, len, event);
        // Cleared before the result is checked, so the next message starts from empty either way.
        connection->incoming.clear();
        if (!taken)
            return -1;
        connection->events.push_back(std::move(event));
        return 0;
    }
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        return writeNext(wsi, connection);
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        if (len >= 2) {
            const auto* bytes = static_cast<const uint8_t*>(in);
            // The close payload is a big-endian code followed by the reason text; for example,
            // bytes 0x0F 0xA1 give 4001, CloseRoomFull.
            connection->closeCode = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
            connection->closeReason.assign(reinterpret_cast<const char*>(bytes + 2), len - 2);
        }
        return 0;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
        std::string why = in ? std::string(static_cast<const char*>(in)) : "cannot connect";
        // Trailing newlines in the library's error text are removed before it becomes the reported
        // reason.
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
        // A recorded certificate failure takes precedence over the library's text, so the player
        // sees why the relay was refused.
        if (connection->certificateCheck != X509_V_OK) {
            reportClosed(connection, certificateRefusal(connection->certificateCheck));
        } else {
            reportClosed(connection, std::move(why));
        }
        return 0;
    }
    case LWS_CALLBACK_OPENSSL_PERFORM_SERVER_CERT_VERIFICATION:
        // Only noted: OpenSSL's own verdict stands (user is its X509_STORE_CTX).
        if (len == 0)
            connection->certificateCheck = X509_STORE_CTX_get_error(static_cast<X509_STORE_CTX*>(user));
        return 0;
    case LWS_CALLBACK_CLIENT_CLOSED:
        reportClosed(connection, "connection closed");
        return 0;
    default:
        return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

// The receive buffer size matches the 4 * maxSendBytes reassembly cap, and the name is the
// subprotocol requested in openRelayConnection.
const lws_protocols clientProtocols[] = {
    {"bounzer-relay", clientCallback, 0, 4 * maxSendBytes, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

void onWake(lws_sorted_usec_list_t* sul)
{
    // Recovers the connection from the timer embedded in it.
    RelayConnection* connection = lws_container_of(sul, RelayConnection, wakeTimer);
    connection->woken = true;
    // A timer can come due at the start of a service call, before its wait is chosen from the timers
    // still pending; without this, that wait would be lws's idle default (30 s), not the caller's limit.
    lws_cancel_service(connection->context);
}

// Services until an event is queued or timeoutMs has passed.
void serviceFor(RelayConnection* connection, int timeoutMs)
{
    connection->woken = false;
    // The delay is in microseconds: 50 ms becomes 50001 µs, and 0 or a negative timeout becomes 1
    // µs, which allows one pass over what is ready now.
    lws_sul_schedule(connection->context, 0, &connection->wakeTimer, onWake,
                     int64_t{timeoutMs > 0 ? timeoutMs : 0} * 1000 + 1);
    // The loop stops when an event is queued, when the timer fires, or when lws_service fails.
    while (connection->events.empty() && !connection->woken)
        if (lws_service(connection->context, 0) < 0)
            break;
    // Cancelled on every exit, so a timer that has not come due cannot fire after this call
    // returns.
    lws_sul_cancel(&connection->wakeTimer);
}

bool queueBytes(RelayConnection* connection, std::vector<uint8_t> bytes)
{
    // Bytes are refused once closing starts or the end has been reported; before the handshake
    // they wait in the queue.
    if (!connection || connection->closedReported || connection->closing)
        return false;
    connection->outgoing.push_back(std::move(bytes));
    if (connection->established && connection->wsi)
        lws_callback_on_writable(connection->wsi);
    return true;
}

} // namespace

void setRelayCaFile(const std::string& path)
{
    chosenCaFile = path;
    caFileChosen = true;
}

RelayConnection* openRelayConnection(const std::string& url)
{
    // lws_parse_uri writes into the text it parses, so it is given a mutable, NUL-terminated copy
    // of the address.
    std::vector<char> text(url.begin(), url.end());
    text.push_back('\0');
    const char* scheme = nullptr;
    const char* address = nullptr;
    const char* path = nullptr;
    int port = 80;
    if (lws_parse_uri(text.data(), &scheme, &address, &port, &path) || !*address)
        return nullptr;
    const bool secure = std::strcmp(scheme, "wss") == 0;
    if (!secure && std::strcmp(scheme, "ws") != 0)
        return nullptr;
    std::string fullPath = std::string("/") + path;
    std::string host = address;
    const std::string caFile = secure ? relayCaFile() : std::string();

    lws_set_log_level(LLL_ERR, nullptr);
    auto* connection = new RelayConnection;
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = clientProtocols;
    info.user = connection;
    info.fd_limit_per_thread = 8;
    if (secure) {
        // The system's certificates come with the library's TLS set-up; the file adds to them.
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        if (!caFile.empty())
            info.client_ssl_ca_filepath = caFile.c_str();
    }
    connection->context = lws_create_context(&info);
    if (!connection->context) {
        delete connection;
        return nullptr;
    }
    lws_client_connect_info connect{};
    connect.context = connection->context;
    connect.address = host.c_str();
    connect.port = port;
    connect.path = fullPath.c_str();
    connect.host = host.c_str();
    connect.origin = host.c_str();
    connect.protocol = clientProtocols[0].name;
    connect.pwsi = &connection->wsi;
    connect.ssl_connection = secure ? LCCSCF_USE_SSL : 0;
    // A connection that fails to start is still returned, and its RelayClosed arrives through
    // pollRelay, so null stays reserved for a bad address or a failed context.
    if (!lws_client_connect_via_info(&connect))
        reportClosed(connection, "cannot connect");
    return connection;
}

bool sendRawToRelay(RelayConnection* connection, std::vector<uint8_t> bytes)
{
    return queueBytes(connection, std::move(bytes));
}

int pollRelay(RelayConnection* connection, int timeoutMs, const std::function<void(const RelayEvent&)>& onEvent)
{
    if (!connection)
        return 0;
    // Services only when nothing is already queued and the end has not yet been handed over.
    if (connection->events.empty() && !connection->closedHandedOver)
        serviceFor(connection, timeoutMs);
    return handOverRelayEvents(connection->events, connection->closedHandedOver, onEvent);
}

bool relayConnectionOpen(const RelayConnection* connection)
{
    return connection && !connection->closedHandedOver;
}

void closeRelay(RelayConnection* connection)
{
    if (!connection)
        return;
    // When the end was already reported, there is nothing to close, and the context is destroyed
    // at once.
    if (connection->wsi && !connection->closedReported) {
        connection->closing = true;
        if (connection->established)
            lws_callback_on_writable(connection->wsi);
        // Twenty rounds of 50 ms, i.e. at most about one second for the queue to drain and the
        // relay to answer.
        for (int waited = 0; waited < 1000 && !connection->closedReported; waited += 50) {
            // Clearing the events matters because serviceFor returns as soon as any event is
            // queued, which would otherwise cut every round short.
            connection->events.clear(); // nobody reads them any more
            serviceFor(connection, 50);
        }
    }
    lws_context_destroy(connection->context);
    delete connection;
}
