// Rooms through TLS on three relays behind HAProxy (scripts/serve-cluster.sh, started by
// run_cluster_test.sh): the page, served over https by the balancer, makes a room through wss:// and a
// desktop bounzer-capture joins it by its code, and both hold the shared state to the same hashes; ten
// rooms of node sites spread over the three relays and are found again by their codes; one relay, not
// the game's, is killed: its rooms end, a desktop site in one of them says so, and the game and the other
// rooms go on, while new rooms go to the relays left. The desktop not told to trust the throw-away
// certificate refuses the cluster, and the page refuses a TLS server of another one; both say why.
//   node --experimental-websocket cluster_test.mjs CAPTURE ADDRESS CERT SPKI OTHER_CERT OTHER_KEY A=PID ...
// node itself trusts CERT (NODE_EXTRA_CA_CERTS). Prints one line per check. Every wait has its limit,
// generous for a loaded machine; the whole run is cut off after eight minutes.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { launchBrowser } from './browser.mjs';
import { check, children, roomPageHelpers, runAndEnd, until } from './support.mjs';

const [captureProgram, address, cert, spki, otherCert, otherKey, ...relayArgs] = process.argv.slice(2);
const relays = Object.fromEntries(relayArgs.map((a) => [a[0], Number(a.slice(2))]));
const origin = address.replace(/^wss:/, 'https:');
const frames = 300; // the desktop's frames: five seconds at the page's pace
// A bounzer-capture site: its stdout lines, its stderr, and its status once it ends.
function capture(args, environment = {}) {
  const env = { ...process.env, SDL_AUDIODRIVER: 'dummy', ...environment };
  delete env.BOUNZER_CA_FILE;
  const child = spawn(captureProgram, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
  children.push(child);
  const run = { process: child, lines: [], stderr: '', exit: null };
  let text = '';
  child.stdout.on('data', (chunk) => {
    text += chunk;
    const cut = text.lastIndexOf('\n');
    if (cut < 0) return;
    run.lines.push(...text.slice(0, cut).split('\n'));
    text = text.slice(cut + 1);
  });
  child.stderr.on('data', (chunk) => { run.stderr += chunk; });
  child.on('exit', (code) => { run.exit = code; });
  return run;
}

const roomOf = (run) => (run.lines.find((l) => /^room \S+ site \d+$/.test(l)) || '').split(' ')[1];

// A node site: the room it joined, what it received, and how it was closed.
class NodeSite {
  constructor(url) {
    this.joined = null;
    this.from = [];
    this.closed = null;
    this.socket = new WebSocket(url, 'bounzer-relay');
    this.socket.binaryType = 'arraybuffer';
    this.socket.onmessage = (event) => {
      const bytes = new Uint8Array(event.data);
      if (bytes[0] === 0x01) this.joined = { room: String.fromCharCode(...bytes.subarray(2, 12)), count: bytes[14] };
      else if (bytes[0] === 0x04) this.from.push(Array.from(bytes.subarray(3)));
    };
    this.socket.onclose = (event) => { this.closed = { code: event.code, reason: event.reason }; };
    this.socket.onerror = () => {};
  }

  send(payload) {
    this.socket.send(new Uint8Array([0x10, 0, 0, ...payload]));
  }
}

const probeHelpers = `
  window.probeText = (text) => { const bytes = Array.from(text, (c) => c.charCodeAt(0));
                                 HEAPU8.set(bytes, Module._webRelayProbeBuffer()); return bytes.length; };
  window.probeLog = () => { for (let slot = 0; slot < 4; ++slot) Module._webRelayProbePoll(slot);
                            return cString(Module._webRelayProbeLog()).split('\\n').filter((l) => l); };
  true`;


async function openPage(browser, url) {
  await browser.open(url);
  const ready = await browser.waitFor('typeof Module !== "undefined" && Module.calledRun === true &&' +
                                      ' Module._webProbe(6) === 1', 120000);
  await browser.evaluate(roomPageHelpers);
  return ready;
}

async function waitStatus(browser, predicate, timeoutMs) {
  let last = {};
  const ok = await until(async () => predicate((last = await browser.evaluate('roomStatus()'))), timeoutMs);
  return { ok, status: last };
}

// The desktop, told nothing of the throw-away certificate (no --ca-file, no BOUNZER_CA_FILE), refuses
// the cluster and says why.
async function desktopRefuses() {
  const desktop = capture(['--join', address, '--sites', '1', '--frames', '10']);
  await until(() => desktop.exit !== null, 60000);
  check('the desktop refuses a relay whose certificate it does not trust, and says why',
        desktop.exit === 2 && /cannot join .*: NOT A TRUSTED RELAY: ITS CERTIFICATE IS SIGNED BY NO ONE/.test(desktop.stderr) &&
        !desktop.lines.some((l) => l.startsWith('room ')), `exit ${desktop.exit}: ${desktop.stderr.trim().split('\n').pop()}`);
}

// The page, which trusts the cluster's certificate alone, opens a relay connection to a TLS server of
// another throw-away certificate: it is refused, and the reason the room would show says why.
async function pageRefuses(browser) {
  const server = createServer({ key: readFileSync(otherKey), cert: readFileSync(otherCert) });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const url = `wss://127.0.0.1:${server.address().port}/`;
    await browser.evaluate(probeHelpers);
    await browser.evaluate(`Module._webRelayProbeOpen(0, probeText(${JSON.stringify(url)}))`);
    let lines = [];
    await until(async () => (lines = await browser.evaluate('probeLog()')).some((l) => l.startsWith('0 closed')), 30000);
    const closed = lines.find((l) => l.startsWith('0 closed')) || '';
    const console = browser.console.map((m) => m.text).join(' | ');
    check('the page refuses a relay whose certificate it does not trust, and says the certificate may be why',
          /^0 closed 0 CANNOT REACH THE RELAY SECURELY: .*CERTIFICATE IS NOT TRUSTED HERE$/.test(closed) && /ERR_CERT_AUTHORITY_INVALID/.test(console),
          `${closed}; ${(console.match(/[^|]*ERR_CERT[^|]*/) || [''])[0].trim()}`);
  } finally {
    server.close();
  }
}

async function run() {
  await desktopRefuses();

  const browser = await launchBrowser({ autoplay: true, switches: [`--ignore-certificate-errors-spki-list=${spki}`] });
  children.push(browser.process);
  const sites = [];
  let guest = null, doomedDesktop = null;
  try {
    // The page, over https from the cluster's address, makes a room through wss://; the desktop joins it
    // by its code, trusting the certificate by --ca-file, and the page's Enter begins the game.
    check('the page, over https from the balancer, opens', await openPage(browser, `${origin}?join=${encodeURIComponent(address)}`));
    let seen = await waitStatus(browser, (s) => s.phase === 'waiting' && s.code !== '-', 60000);
    const gameRoom = seen.status.code;
    check('the page makes a room through wss://, on one of the three relays',
          seen.ok && /^[ABC][0-9A-HJKMNP-TV-Z]{9}$/.test(gameRoom || ''), JSON.stringify(seen.status));
    guest = capture(['--join', address + gameRoom, '--ca-file', cert, '--frames', String(frames), '--hashes']);
    await until(() => roomOf(guest) || guest.exit !== null, 60000);
    check('the desktop joins the page\'s room through wss:// with --ca-file', roomOf(guest) === gameRoom,
          `${roomOf(guest)} ${guest.stderr.trim()}`);
    seen = await waitStatus(browser, (s) => (s.notice || '').includes('2 OF 3'), 60000);
    await browser.key('Enter');
    seen = await waitStatus(browser, (s) => s.phase === 'playing', 60000);
    check('the page\'s Enter begins the game', seen.ok, JSON.stringify(seen.status));

    // Ten rooms, each a host and a guest that found it by its code; the balancer spreads them.
    for (let i = 0; i < 10; ++i) {
      const site = new NodeSite(address);
      sites.push({ host: site });
      await until(() => site.joined || site.closed, 30000);
    }
    for (const room of sites) if (room.host.joined) room.guest = new NodeSite(address + room.host.joined.room.toLowerCase());
    await until(() => sites.every((r) => r.guest && (r.guest.joined || r.guest.closed)), 30000);
    const codes = sites.map((r) => r.host.joined?.room || '-');
    const found = sites.every((r) => r.guest?.joined && r.guest.joined.room === r.host.joined.room && r.guest.joined.count === 2);
    const letters = new Set(codes.map((c) => c[0]));
    check('ten new rooms spread over the three relays, and each code leads a second site to its room',
          found && ['A', 'B', 'C'].every((l) => letters.has(l)), codes.join(' '));

    // A desktop site in a room of a relay that is not the game's, which is then killed.
    const doomedLetter = ['A', 'B', 'C'].find((l) => l !== gameRoom[0] && codes.some((c) => c[0] === l));
    const doomed = sites.filter((r) => r.host.joined?.room[0] === doomedLetter);
    const spared = sites.filter((r) => r.host.joined && r.host.joined.room[0] !== doomedLetter);
    doomedDesktop = capture(['--join', address + doomed[0].host.joined.room, '--ca-file', cert, '--frames', '100000']);
    await until(() => roomOf(doomedDesktop) || doomedDesktop.exit !== null, 60000);
    process.kill(relays[doomedLetter], 'SIGKILL');
    const ended = await until(() => doomed.every((r) => r.host.closed && r.guest.closed) && doomedDesktop.exit !== null, 30000);
    check(`killing relay ${doomedLetter} ends its rooms, and the desktop site in one says so`,
          ended && doomedDesktop.exit !== 0 && /LOST THE CONNECTION TO THE ROOM/.test(doomedDesktop.stderr),
          `${doomed.length} rooms; desktop exit ${doomedDesktop.exit}: ${doomedDesktop.stderr.trim().split('\n').pop()}`);
    for (const [k, r] of spared.entries()) r.host.send([k, 42]);
    const heard = await until(() => spared.every((r, k) => r.guest.from.some((p) => p[0] === k && p[1] === 42)), 30000);
    check('the other relays\' rooms stay open and carry messages',
          heard && spared.every((r) => !r.host.closed && !r.guest.closed), `${spared.length} rooms`);
    const fresh = [];
    for (let i = 0; i < 4; ++i) {
      const site = new NodeSite(address);
      fresh.push(site);
      await until(() => site.joined || site.closed, 30000);
    }
    check('new rooms go to the relays left', fresh.every((s) => s.joined && s.joined.room[0] !== doomedLetter),
          fresh.map((s) => s.joined?.room || JSON.stringify(s.closed)).join(' '));
    for (const site of fresh) site.socket.close();

    // The game played on through it all: the same hashes on both sites.
    const done = await until(() => guest.exit !== null, 120000);
    check('the desktop plays its frames and leaves', done && guest.exit === 0, `exit ${guest.exit} ${guest.stderr.trim()}`);
    const hashes = new Map(guest.lines.filter((l) => l.startsWith('hash ')).map((l) => l.split(' ').slice(1)));
    const last = Math.max(0, ...Array.from(hashes.keys(), Number));
    seen = await waitStatus(browser, (s) => s.phase !== 'playing' || Number(s.confirmed) >= last, 60000);
    const differ = [];
    for (const [frame, hash] of hashes) {
      const pageHash = await browser.evaluate(`cString(Module._webRoomHash(${frame}))`);
      if (pageHash !== hash) differ.push(`${frame}: ${hash} on the desktop, ${pageHash || 'none'} on the page`);
    }
    check('the page and the desktop write the same hash at every 30th frame',
          hashes.size === Math.floor(frames / 30) && differ.length === 0, `${hashes.size} hashes; ${differ.slice(0, 2).join('; ')}`);

    await pageRefuses(browser);
  } finally {
    for (const room of sites) {
      room.host.socket.close();
      room.guest?.socket.close();
    }
    await browser.close();
    for (const run of [guest, doomedDesktop]) if (run && run.exit === null) run.process.kill('SIGKILL');
  }
}

await runAndEnd(run, 480000, 'eight minutes');
