// The page in a room: bounzer-relay on 127.0.0.1 (a port the kernel picks) serves the page and its rooms;
// the Join field turns an empty address into a new room on that relay; the page's relay client, driven
// through the webRelayProbe functions, joins the room and learns its code; a node site joins the same room;
// payloads go both ways whole and in order; a refused room, a peer leaving, the relay shutting down and a
// relay that is gone are each reported.
//   node --experimental-websocket relay_test.mjs RELAY_PROGRAM WEB_DIR
// Prints one line per check. Every wait has its limit; the whole run is cut off after three minutes.
import { spawn } from 'node:child_process';
import { launchBrowser } from './browser.mjs';
import { check, children, runAndEnd, stopProcess, until } from './support.mjs';

const [relayProgram, webDir] = process.argv.slice(2);

// Resolves to { process, port } once the relay says where it listens.
function startRelay() {
  // No grace: told to stop, the relay ends its rooms at once, which the test checks the page hears.
  const relay = spawn(relayProgram, ['--bind', '127.0.0.1', '--port', '0', '--web', webDir, '--grace', '0'],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  children.push(relay);
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('the relay did not say its port')), 10000);
    relay.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/listening on port (\d+)/);
      if (found) {
        clearTimeout(timer);
        resolve({ process: relay, port: Number(found[1]) });
      }
    });
    relay.on('exit', () => reject(new Error('the relay ended: ' + text)));
  });
}

// A desktop-like site in node: every envelope it receives, decoded, and how it was closed.
class NodeSite {
  constructor(url) {
    this.joined = null;
    this.from = [];
    this.others = [];
    this.closed = null;
    this.socket = new WebSocket(url, 'bounzer-relay');
    this.socket.binaryType = 'arraybuffer';
    this.socket.onmessage = (event) => {
      const bytes = new Uint8Array(event.data);
      const u16 = (at) => bytes[at] | (bytes[at + 1] << 8);
      if (bytes[0] === 0x01) {
        const count = bytes[14];
        this.joined = { room: String.fromCharCode(...bytes.subarray(2, 12)), you: u16(12),
                        present: Array.from({ length: count }, (_, i) => u16(15 + 2 * i)) };
      } else if (bytes[0] === 0x04) {
        this.from.push({ site: u16(1), payload: Array.from(bytes.subarray(3)) });
      } else {
        this.others.push(Array.from(bytes));
      }
    };
    this.socket.onclose = (event) => {
      this.closed = { code: event.code, reason: event.reason };
    };
    this.socket.onerror = () => {};
  }

  send(payload, target = 0) {
    this.socket.send(new Uint8Array([0x10, target & 255, target >> 8, ...payload]));
  }
}

// Distinct payloads of many sizes, the largest the relay carries among them.
function payloads(count, seed) {
  return Array.from({ length: count }, (_, k) => {
    const size = k === count - 1 ? 1021 : 1 + ((k * 37 + seed) % 200);
    return Array.from({ length: size }, (_, i) => (seed + k * 13 + i * 7) & 255);
  });
}

const hex = (bytes) => bytes.map((b) => b.toString(16).padStart(2, '0')).join('');

// In the page: bytes into the probe's buffer, the log out of it.
const pageHelpers = `
  window.probeWrite = (bytes) => { HEAPU8.set(bytes, Module._webRelayProbeBuffer()); return bytes.length; };
  window.probeText = (text) => probeWrite(Array.from(text, (c) => c.charCodeAt(0)));
  window.cString = (at) => { let s = ''; for (let i = at; HEAPU8[i]; ++i) s += String.fromCharCode(HEAPU8[i]); return s; };
  window.probeLog = () => { for (let slot = 0; slot < 4; ++slot) Module._webRelayProbePoll(slot);
                            return cString(Module._webRelayProbeLog()).split('\\n').filter((l) => l); };
  true`;

async function pageReady(browser) {
  const ready = await browser.waitFor('typeof Module !== "undefined" && Module.calledRun === true &&' +
                                      ' Module._webProbe(6) === 1', 30000);
  await browser.evaluate(pageHelpers);
  return ready;
}

async function pageOpen(browser, slot, url) {
  return browser.evaluate(`Module._webRelayProbeOpen(${slot}, probeText(${JSON.stringify(url)}))`);
}

async function waitLog(browser, predicate, timeoutMs = 10000) {
  let lines = [];
  const ok = await until(async () => predicate((lines = await browser.evaluate('probeLog()'))), timeoutMs);
  return { ok, lines };
}

async function run() {
  const relay = await startRelay();
  const origin = `http://127.0.0.1:${relay.port}`;
  const newRoom = `ws://127.0.0.1:${relay.port}/`;
  const browser = await launchBrowser({ autoplay: true });
  children.push(browser.process);
  let site = null;
  try {
    // The page from the relay, without a room: it plays locally.
    await browser.open(origin + '/');
    check('the relay serves the page', await pageReady(browser));
    check('without ?join the page has no room address',
          (await browser.evaluate('cString(Module._webJoinAddress())')) === '');
    check('the page opens no connection by itself', (await browser.evaluate('probeLog().length')) === 0);
    const keyKept = await browser.evaluate(`(() => {
      const field = document.querySelector('#room input');
      field.focus();
      const key = new KeyboardEvent('keydown', { code: 'KeyW', key: 'w', bubbles: true, cancelable: true });
      field.dispatchEvent(key);
      field.blur();
      return !key.defaultPrevented; })()`);
    check('a key typed in the room field is not taken by the game', keyKept);

    // Join with an empty field: a new room on the relay that served the page.
    await browser.evaluate(`window.leftPage = true; document.querySelector('#room input').value = '';
      document.getElementById('room').requestSubmit(); true`);
    await browser.waitFor('window.leftPage === undefined', 15000);
    check('the page reloads with the join address', await pageReady(browser) &&
          (await browser.evaluate('new URLSearchParams(location.search).get("join")')) === newRoom);
    const joinAddress = await browser.evaluate('cString(Module._webJoinAddress())');
    check('webJoinAddress reads it', joinAddress === newRoom, joinAddress);
    check('the field shows it', (await browser.evaluate('document.querySelector("#room input").value')) === newRoom);

    const refused = [];
    for (const url of ['http://127.0.0.1/', 'ws://', 'ws://127.0.0.1:70000/', 'ws://a b/', 'ws://[::1/', 'ws://h:/'])
      if (await pageOpen(browser, 3, url)) refused.push(url);
    check('addresses that are not ws://host[:port][/path] are refused', refused.length === 0, refused.join(' '));

    // The page joins a new room and learns its code.
    check('the page opens the join address', (await pageOpen(browser, 0, joinAddress)) === 1);
    let log = await waitLog(browser, (lines) => lines.some((l) => l.startsWith('0 joined ')));
    const joinedLine = log.lines.find((l) => l.startsWith('0 joined ')) || '';
    const [, , room, you, present] = joinedLine.split(' ');
    check('the page joins a new room and learns its code', log.ok && /^[0-9A-HJKMNP-TV-Z]{10}$/.test(room) &&
          you === '1' && present === '1', joinedLine);

    // A node site joins the same room.
    site = new NodeSite(`ws://127.0.0.1:${relay.port}/${room}`);
    check('a node site joins the page\'s room', await until(() => site.joined, 10000) &&
          site.joined.room === room && site.joined.you === 2 && site.joined.present.join() === '1,2');
    log = await waitLog(browser, (lines) => lines.includes('0 peer-joined 2'));
    check('the page hears the node site join', log.ok);

    // Node to the page: whole and in order.
    const toPage = payloads(60, 5);
    for (const payload of toPage) site.send(payload);
    const expected = toPage.map((p) => `0 from 2 ${hex(p)}`);
    log = await waitLog(browser, (lines) => lines.filter((l) => l.startsWith('0 from ')).length >= toPage.length);
    const got = log.lines.filter((l) => l.startsWith('0 from '));
    const firstWrong = expected.findIndex((line, i) => got[i] !== line);
    check('payloads from the node site reach the page in order', log.ok && got.length === expected.length &&
          firstWrong < 0, `${got.length} of ${expected.length}, first wrong ${firstWrong}`);

    // The page to node.
    const toNode = payloads(60, 11);
    let accepted = 0;
    for (const payload of toNode)
      accepted += await browser.evaluate(`Module._webRelayProbeSend(0, probeWrite(${JSON.stringify(payload)}), 0)`);
    check('the page queues every payload', accepted === toNode.length);
    const over = await browser.evaluate('Module._webRelayProbeSend(0, probeWrite(new Array(1022).fill(1)), 0)');
    check('a payload over the limit is refused', over === 0);
    await until(() => site.from.length >= toNode.length, 10000);
    const nodeWrong = toNode.findIndex((p, i) => !site.from[i] || site.from[i].site !== 1 || hex(site.from[i].payload) !== hex(p));
    check('payloads from the page reach the node site in order', site.from.length === toNode.length && nodeWrong < 0,
          `${site.from.length} of ${toNode.length}, first wrong ${nodeWrong}`);

    // A well-formed code of no open room is refused with the relay's code.
    await pageOpen(browser, 1, `ws://127.0.0.1:${relay.port}/0000000000`);
    log = await waitLog(browser, (lines) => lines.some((l) => l.startsWith('1 closed ')));
    const refusedLine = log.lines.find((l) => l.startsWith('1 closed ')) || '';
    check('a room that does not exist is reported closed with 4003', refusedLine.startsWith('1 closed 4003 '), refusedLine);

    site.socket.close(1000);
    log = await waitLog(browser, (lines) => lines.includes('0 peer-left 2'));
    check('the page hears the node site leave', log.ok);

    // The relay shuts down: it closes every site with 1001.
    await stopProcess(relay.process);
    log = await waitLog(browser, (lines) => lines.some((l) => l.startsWith('0 closed ')));
    const closedLine = log.lines.find((l) => l.startsWith('0 closed ')) || '';
    check('the relay closing the connection is reported', closedLine === '0 closed 1001 relay shutting down', closedLine);
    check('and the connection is no longer open', (await browser.evaluate('Module._webRelayProbeIsOpen(0)')) === 0);
    check('the page sends nothing on a closed connection',
          (await browser.evaluate('Module._webRelayProbeSend(0, probeWrite([1, 2, 3]), 0)')) === 0);

    // No relay any more: the connection cannot be made.
    await pageOpen(browser, 2, newRoom);
    log = await waitLog(browser, (lines) => lines.some((l) => l.startsWith('2 closed ')));
    const noRelayLine = log.lines.find((l) => l.startsWith('2 closed ')) || '';
    check('a relay that is not there is reported', noRelayLine === '2 closed 0 cannot connect', noRelayLine);

    const exceptions = browser.console.filter((m) => m.type === 'exception' || m.type === 'assert');
    check('no exception in the page', exceptions.length === 0, exceptions.map((m) => m.text).join(' | ').slice(0, 300));
  } finally {
    if (site) site.socket.close();
    await browser.close();
    await stopProcess(relay.process);
  }
}

await runAndEnd(run, 180000, 'three minutes');
