// The page as one site of a room: bounzer-relay on 127.0.0.1 (a port the kernel picks) serves the page and
// its rooms. The page opened for a new room hosts it and shows its code until Enter begins the game; then a
// desktop bounzer-capture hosts a room whose scripted keys open the menu and start a game, the page joins it
// with ?join=, and both hold the shared state to the same hash at every confirmed frame they both reached,
// holding the game while the page has lost the focus;
// a page reloaded mid-game comes back into it and holds the desktop's hashes again; a page joining a game
// with no player to take watches it; a page sent to a room that does not exist says why;
// Escape takes the page back to its own game and, once its room ended, Enter makes a new room, no reload.
//   node --experimental-websocket room_test.mjs RELAY_PROGRAM CAPTURE_PROGRAM WEB_DIR WORK_DIR
// WORK_DIR holds host.txt, the host's keys; the capture's trace and the page's screenshots (waiting.png,
// playing.png, watching.png) go there too. Prints one line per check. Every wait has its limit; the whole run
// is cut off after five minutes.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser } from './browser.mjs';
import { decodePng } from './png.mjs';
import { check, children, roomPageHelpers, runAndEnd, startProgram, stopProcess, until } from './support.mjs';

const [relayProgram, captureProgram, webDir, workDir] = process.argv.slice(2);
const frames = 600; // the host's frames: ten seconds at the page's pace
const againFrames = 1500; // the host's frames in the game the page is reloaded in
const MenuPlay = 1;

// Starts a program and resolves to { process, lines } once a line of its output matches pattern; lines
// keeps every line it prints, exit its status once it ends.


// The first time a new tab, then the same tab sent elsewhere: one page at a time runs.
async function openPage(browser, url) {
  if (!browser.session) {
    await browser.open(url);
  } else {
    await browser.evaluate('window.leftPage = true');
    await browser.send('Page.navigate', { url });
    await browser.waitFor('window.leftPage === undefined', 15000);
  }
  const ready = await browser.waitFor('typeof Module !== "undefined" && Module.calledRun === true &&' +
                                      ' Module._webProbe(6) === 1', 30000);
  await browser.evaluate(roomPageHelpers);
  return ready;
}

const status = (browser) => browser.evaluate('roomStatus()');

async function waitStatus(browser, predicate, timeoutMs) {
  let last = {};
  const ok = await until(async () => predicate((last = await status(browser))), timeoutMs);
  return { ok, status: last };
}

async function screenshot(browser, name) {
  const png = await browser.screenshot();
  writeFileSync(join(workDir, name), png);
  return decodePng(png);
}

// The share of white pixels in a band of the canvas (v0..v1 of its height), where the first line of a
// four-line notice stands, above the title.
async function whiteShare(browser, shot, v0 = 0.28, v1 = 0.40) {
  const rect = await browser.evaluate(`(() => { const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, innerWidth }; })()`);
  const scale = shot.width / rect.innerWidth;
  let white = 0, all = 0;
  for (let y = Math.floor((rect.y + v0 * rect.height) * scale); y < (rect.y + v1 * rect.height) * scale; ++y)
    for (let x = Math.floor(rect.x * scale); x < (rect.x + rect.width) * scale; ++x) {
      const i = 4 * (y * shot.width + x);
      if (Math.min(shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]) > 200) ++white;
      ++all;
    }
  return all ? white / all : 0;
}

// The share of lit pixels (any channel over 40) in the upper half of the canvas, above any notice.
async function litShare(browser, shot) {
  const rect = await browser.evaluate(`(() => { const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, innerWidth }; })()`);
  const scale = shot.width / rect.innerWidth;
  let lit = 0, all = 0;
  for (let y = Math.floor(rect.y * scale); y < (rect.y + 0.5 * rect.height) * scale; ++y)
    for (let x = Math.floor(rect.x * scale); x < (rect.x + rect.width) * scale; ++x) {
      const i = 4 * (y * shot.width + x);
      if (Math.max(shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]) > 40) ++lit;
      ++all;
    }
  return all ? lit / all : 0;
}

async function run() {
  const relay = await startProgram(relayProgram, ['--bind', '127.0.0.1', '--port', '0', '--web', webDir], /listening on port \d+/, 'the relay');
  const port = Number(relay.lines.join('\n').match(/listening on port (\d+)/)[1]);
  const origin = `http://127.0.0.1:${port}/`;
  const roomAt = (code) => `${origin}?join=${encodeURIComponent(`ws://127.0.0.1:${port}/${code}`)}`;
  const browser = await launchBrowser({ autoplay: true });
  children.push(browser.process);
  const hosts = [];
  try {
    // A new room: the page hosts it and waits, showing the code.
    check('the page opens for a new room', await openPage(browser, roomAt('')));
    let seen = await waitStatus(browser, (s) => s.phase === 'waiting' && s.notice, 15000);
    const code = seen.status.code;
    check('the page waits in a room of its own, as its host', seen.ok && /^[0-9A-HJKMNP-TV-Z]{10}$/.test(code) &&
          seen.status.host === '1', JSON.stringify(seen.status));
    const lines = (seen.status.notice || '').split('|');
    check('the waiting notice gives the room code and how to begin',
          lines[0] === `ROOM ${code}` && lines.includes('ENTER BEGINS'), seen.status.notice);
    const waitingShot = await screenshot(browser, 'waiting.png');
    await browser.key('Enter');
    seen = await waitStatus(browser, (s) => s.phase === 'playing' && Number(s.shown) > 60, 15000);
    check('Enter begins the host\'s game', seen.ok && seen.status.notice === '', JSON.stringify(seen.status));
    const ownShot = await screenshot(browser, 'alone.png');
    const [waitingWhite, ownWhite] = [await whiteShare(browser, waitingShot), await whiteShare(browser, ownShot)];
    check('the notice is drawn over the picture while waiting, and gone once the game begins',
          waitingWhite > 0.02 && ownWhite < waitingWhite / 4,
          `${waitingWhite.toFixed(3)} of the band white waiting, ${ownWhite.toFixed(3)} in play`);
    // Escape at the title leaves the room for the page's own game, with no reload.
    await browser.evaluate('window.samePage = true');
    await browser.key('Escape');
    seen = await waitStatus(browser, (s) => s.phase === 'none', 10000);
    const local = await browser.evaluate('window.samePage === true && location.search === ""');
    check('Escape leaves the room for the page\'s own game, in the same page', seen.ok && local, JSON.stringify(seen.status));

    // The desktop hosts; the page joins and plays its part of the same game.
    const host = await startProgram(captureProgram, ['--join', `ws://127.0.0.1:${port}/`, '--sites', '2', '--frames', String(frames),
                                              '--input', join(workDir, 'host.txt'), '--trace', join(workDir, 'host-trace.txt'),
                                              '--hashes'], /^room \S+ site \d+$/, 'the host');
    hosts.push(host);
    const hostRoom = host.lines.find((l) => l.startsWith('room ')).split(' ')[1];
    check('the page joins the desktop\'s room', await openPage(browser, roomAt(hostRoom)));
    seen = await waitStatus(browser, (s) => s.phase === 'playing', 30000);
    check('the host admits the page and the game begins', seen.ok && seen.status.code === hostRoom &&
          seen.status.host === '0', JSON.stringify(seen.status));
    // The page loses the focus in play: the shared game holds on both sites until it is back.
    seen = await waitStatus(browser, (s) => s.phase !== 'playing' || Number(s.confirmed) > 250, 60000);
    const beforeShot = await screenshot(browser, 'before-away.png');
    await browser.evaluate(`window.dispatchEvent(new FocusEvent('blur')); true`);
    seen = await waitStatus(browser, (s) => s.notice === 'PAUSED|PLAYER 2 - RED IS AWAY', 10000);
    const awayShot = await screenshot(browser, 'away.png');
    const heldAt = { shown: Number(seen.status.shown), ball: await browser.evaluate('Module._webProbe(3)') };
    const heldOn = await waitStatus(browser, (s) => Number(s.confirmed) > heldAt.shown + 60, 15000);
    const ballHeld = (await browser.evaluate('Module._webProbe(3)')) === heldAt.ball;
    await browser.evaluate(`window.dispatchEvent(new FocusEvent('focus')); true`);
    const back = await waitStatus(browser, (s) => s.notice === '', 10000);
    check('away from the page, the game holds on every site under a notice, and goes on once it is back',
          seen.ok && heldOn.ok && ballHeld && back.ok, JSON.stringify([seen.status, ballHeld, back.status.notice]));
    // The held picture is the whole game's, as it stood: about as much of it lit as just before.
    const [litBefore, litAway] = [await litShare(browser, beforeShot), await litShare(browser, awayShot)];
    check('the whole game picture stays behind the away notice', litAway > litBefore / 2,
          `${litAway.toFixed(3)} of the upper canvas lit away, ${litBefore.toFixed(3)} before`);
    seen = await waitStatus(browser, (s) => s.phase !== 'playing' || Number(s.confirmed) > 400, 60000);
    const playing = await browser.evaluate(`Module._webProbe(0) === ${MenuPlay}`);
    check('the host\'s keys start a game on the page', seen.ok && playing, JSON.stringify(seen.status));
    await screenshot(browser, 'playing.png');
    const ended = await until(() => host.exit !== null, 120000);
    check('the host plays its frames and leaves', ended && host.exit === 0, `exit ${host.exit}`);
    const hostHashes = new Map(host.lines.filter((l) => l.startsWith('hash ')).map((l) => l.split(' ').slice(1)));
    const last = Math.max(0, ...Array.from(hostHashes.keys(), Number));
    seen = await waitStatus(browser, (s) => s.phase !== 'playing' || Number(s.confirmed) >= last, 30000);
    const differ = [], missing = [];
    for (const [frame, hash] of hostHashes) {
      const pageHash = await browser.evaluate(`cString(Module._webRoomHash(${frame}))`);
      if (pageHash === '') missing.push(frame);
      else if (pageHash !== hash) differ.push(`${frame}: ${hash} on the desktop, ${pageHash} on the page`);
    }
    check('the host printed the hash of every 30th frame', hostHashes.size === Math.floor(frames / 30), `${hostHashes.size}`);
    check('the page confirmed every one of those frames', missing.length === 0, missing.join(' '));
    check('at every one the page\'s shared state has the desktop\'s hash', differ.length === 0, differ.slice(0, 3).join('; '));
    seen = await waitStatus(browser, (s) => true, 1000);
    check('the page plays on once the host has left', seen.status.phase === 'playing', JSON.stringify(seen.status));

    // A page reloaded mid-game joins again with the same code, takes its player back and plays on, its
    // shared state holding the desktop's hash at every 30th frame from where it caught up.
    const again = await startProgram(captureProgram, ['--join', `ws://127.0.0.1:${port}/`, '--sites', '2',
                                               '--frames', String(againFrames), '--input', join(workDir, 'host.txt'),
                                               '--hashes'], /^room \S+ site \d+$/, 'the host of the reload');
    hosts.push(again);
    const againRoom = again.lines.find((l) => l.startsWith('room ')).split(' ')[1];
    await openPage(browser, roomAt(againRoom));
    seen = await waitStatus(browser, (s) => s.phase !== 'waiting' && s.phase !== 'connecting' && Number(s.confirmed) > 300, 60000);
    const before = seen.status;
    await openPage(browser, roomAt(againRoom)); // the reload
    seen = await waitStatus(browser, (s) => s.phase !== 'waiting' && s.phase !== 'connecting', 30000);
    const caughtUp = Number(seen.status.caughtup);
    check('the reloaded page joins the game again and catches up with it',
          seen.ok && seen.status.phase === 'playing' && caughtUp > Number(before.confirmed) && seen.status.watching === '0',
          JSON.stringify([before, seen.status]));
    const againEnded = await until(() => again.exit !== null, 120000);
    check('the host plays on to its last frame', againEnded && again.exit === 0, `exit ${again.exit}`);
    const againHashes = [...again.lines.filter((l) => l.startsWith('hash ')).map((l) => l.split(' ').slice(1))]
      .filter(([frame]) => Number(frame) > caughtUp);
    const lastAgain = Math.max(0, ...againHashes.map(([frame]) => Number(frame)));
    seen = await waitStatus(browser, (s) => s.phase !== 'playing' || Number(s.confirmed) >= lastAgain, 30000);
    const againDiffer = [];
    for (const [frame, hash] of againHashes) {
      const pageHash = await browser.evaluate(`cString(Module._webRoomHash(${frame}))`);
      if (pageHash !== hash) againDiffer.push(`${frame}: ${hash} on the desktop, '${pageHash}' on the page`);
    }
    check('from where it caught up, the page\'s shared state has the desktop\'s hash at every 30th frame',
          againHashes.length >= 10 && againDiffer.length === 0, `${againHashes.length} compared; ${againDiffer.slice(0, 3).join('; ')}`);

    // A page joining a game with no player left to take watches it.
    const busy = await startProgram(captureProgram, ['--join', `ws://127.0.0.1:${port}/`, '--sites', '1',
                                              '--frames', '1000000', '--hashes'], /^room \S+ site \d+$/, 'the busy host');
    hosts.push(busy);
    const busyRoom = busy.lines.find((l) => l.startsWith('room ')).split(' ')[1];
    await openPage(browser, roomAt(busyRoom));
    seen = await waitStatus(browser, (s) => s.phase !== 'waiting' && s.phase !== 'connecting' && Number(s.confirmed) > Number(s.caughtup) + 120, 60000);
    const watchedFrame = Math.floor(Number(seen.status.confirmed) / 30) * 30;
    const busyHash = (busy.lines.find((l) => l.startsWith(`hash ${watchedFrame} `)) || '').split(' ')[2];
    const watchedHash = await browser.evaluate(`cString(Module._webRoomHash(${watchedFrame}))`);
    check('a page joining a game with no player to take watches it, its state the host\'s',
          seen.ok && seen.status.watching === '1' && seen.status.notice === '' && busyHash === watchedHash,
          JSON.stringify([seen.status, watchedFrame, busyHash, watchedHash]));
    await screenshot(browser, 'watching.png');
    await stopProcess(busy.process);

    await openPage(browser, roomAt('0000000000'));
    seen = await waitStatus(browser, (s) => s.phase === 'ended', 30000);
    check('a room that does not exist is reported', seen.ok &&
          seen.status.notice.startsWith('THERE IS NO ROOM WITH THAT CODE|'), JSON.stringify(seen.status));
    await browser.evaluate('window.samePage = true');
    await browser.key('Enter');
    seen = await waitStatus(browser, (s) => s.phase === 'waiting' && s.host === '1', 15000);
    const same = await browser.evaluate('window.samePage === true');
    check('Enter then makes a new room on the same relay, in the same page',
          seen.ok && same && seen.status.code !== '0000000000', JSON.stringify(seen.status));

    const exceptions = browser.console.filter((m) => m.type === 'exception' || m.type === 'assert');
    check('no exception in the page', exceptions.length === 0, exceptions.map((m) => m.text).join(' | ').slice(0, 300));
  } finally {
    await browser.close();
    for (const host of hosts) await stopProcess(host.process);
    await stopProcess(relay.process);
  }
}

await runAndEnd(run, 300000, 'five minutes');
