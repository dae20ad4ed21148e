#pragma once
// The room a page was opened for: index.html?join=ws://HOST:PORT/CODE (or ws://HOST:PORT/ for a new room),
// as the page's Join field writes it. Without the parameter the page plays locally, even when the relay
// served it.

extern "C" {

// The join parameter's address as given, or "" when there is none. The text lives until the next call.
const char* webJoinAddress();

} // extern "C"
