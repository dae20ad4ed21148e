// The page on a phone, played by touch alone, in headless Chromium with touch emulation on a phone-sized
// viewport: the picture fills the screen in either orientation with the controls beside it; from the title
// through the menus (a player's controller made the touch, named so) to a game, steering by a drag seen in
// pictures, the menu opened and closed, the game left and the goodbye; then the phone in a room beside a
// desktop bounzer-capture through bounzer-relay on 127.0.0.1, where its drag steers its player.
//   node --experimental-websocket touch_test.mjs RELAY_PROGRAM CAPTURE_PROGRAM WEB_DIR WORK_DIR
// WORK_DIR holds host.txt, the host's keys; the page's pictures go there (portrait.png, landscape.png,
// options.png, steered-left.png, steered-right.png, room.png). Prints one line per check; the whole run is
// cut off after five minutes.
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, sleep } from './browser.mjs';
import { decodePng } from './png.mjs';
import { roomPageHelpers } from './support.mjs';

const [relayProgram, captureProgram, webDir, workDir] = process.argv.slice(2);
const MenuGoodbye = -1, MenuIntro = 0, MenuPlay = 1, MenuMain = 2, MenuOptions = 3;
const ControllerMouse = 2, glyphTouch = 53;
const portrait = { width: 390, height: 844 }, landscape = { width: 844, height: 390 };
const hostFrames = 600;
let failed = 0, passed = 0;
const children = [];

const began = Date.now();
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${((Date.now() - began) / 1000).toFixed(0).padStart(3)} s ${name}${detail ? ' (' + detail + ')' : ''}`);
  if (ok) ++passed;
  else ++failed;
}

function start(program, args, pattern, name) {
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
  children.push(child);
  const run = { process: child, lines: [], exit: null };
  let text = '';
  child.on('exit', (code) => { run.exit = code; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${name} said nothing like ${pattern}`)), 60000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const cut = text.lastIndexOf('\n');
      if (cut < 0) return;
      run.lines.push(...text.slice(0, cut).split('\n'));
      text = text.slice(cut + 1);
      if (run.lines.some((l) => pattern.test(l))) {
        clearTimeout(timer);
        resolve(run);
      }
    });
    child.on('exit', () => reject(new Error(`${name} ended: ${run.lines.join(' | ')}`)));
  });
}

function stopProcess(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
    child.on('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

// The phone: its screen's size, touch and no mouse.
async function holdPhone(browser, size) {
  await browser.send('Emulation.setDeviceMetricsOverride', { ...size, deviceScaleFactor: 1, mobile: true });
  await browser.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
}

async function openPage(browser, url) {
  await browser.evaluate('window.leftPage = true');
  await browser.send('Page.navigate', { url });
  await browser.waitFor('window.leftPage === undefined', 15000);
  return browser.waitFor('typeof Module !== "undefined" && Module.calledRun === true && Module._webProbe(6) === 1', 30000);
}

const probe = (browser, what) => browser.evaluate(`Module._webProbe(${what})`);
const waitProbe = (browser, what, value, timeoutMs = 5000) =>
  browser.waitFor(`Module._webProbe(${what}) === ${value}`, timeoutMs);

function touch(browser, type, points) {
  return browser.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y]) => ({ x, y, id: 1 })) });
}

async function tap(browser, [x, y]) {
  await touch(browser, 'touchStart', [[x, y]]);
  await sleep(40);
  await touch(browser, 'touchEnd', []);
}

// A finger drawn from one point to another in steps, as a person drags, a frame or so apart (between
// runs the frames of a page that steps only when told).
async function drag(browser, [x0, y0], [x1, y1], between = () => sleep(16), steps = 12) {
  await touch(browser, 'touchStart', [[x0, y0]]);
  for (let i = 1; i <= steps; ++i) {
    await touch(browser, 'touchMove', [[x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps]]);
    await between();
  }
  await touch(browser, 'touchEnd', []);
}

const rectOf = (browser, selector) => browser.evaluate(`(() => { const e = document.querySelector('${selector}');
  if (!e) return null; const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`);
const controlRects = (browser) => browser.evaluate(`Array.from(document.querySelectorAll('.touch-control'), (e) => {
  const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; })`);
const centre = (r) => [r.x + r.width / 2, r.y + r.height / 2];
const overlap = (a, b) => a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 &&
                          a.y < b.y + b.height - 0.5 && b.y < a.y + a.height - 0.5;

// Where menu line i stands in the picture: text heights 0.75 down by 0.4 a line, on a height of 8/3.
async function menuLine(browser, i) {
  const r = await rectOf(browser, '#canvas');
  return [r.x + r.width / 2, r.y + r.height * (0.5 - (0.75 - 0.4 * i) * 3 / 8)];
}

const backControl = async (browser) => centre((await controlRects(browser))[0]);
const enterControl = async (browser) => centre((await controlRects(browser))[1]);

async function shoot(browser, name) {
  const png = await browser.screenshot();
  writeFileSync(join(workDir, name), png);
  return decodePng(png);
}

// The picture fills the screen, keeps its shape, and nothing of the page's own lies over it.
async function checkLayout(browser, size, name) {
  await browser.waitFor(`innerWidth === ${size.width} && innerHeight === ${size.height}`, 5000);
  await sleep(300);
  const picture = await rectOf(browser, '#canvas');
  const others = [...await controlRects(browser), await rectOf(browser, '#room'), await rectOf(browser, '#fullscreen')];
  const sideways = size.width > size.height;
  const fills = sideways ? picture.height >= size.height * 0.98 : picture.width >= size.width * 0.93;
  check(`${name}: the picture fills the screen keeping its shape, the controls and the room field beside it`,
        fills && Math.abs(picture.width / picture.height - 4 / 3) < 0.01 && others.length === 4 &&
        others.every((r) => r && !overlap(r, picture) && r.x >= 0 && r.y >= 0 &&
                            r.x + r.width <= size.width && r.y + r.height <= size.height),
        JSON.stringify({ picture, others }));
  await shoot(browser, `${name}.png`);
}

// Through the menus to a game by touch: the title's tap, MENU, OPTIONS, player 1's line twice (arrows,
// W/A/S/D, touch), BACK, START. step runs frames where the page steps them only when told.
async function toGameByTouch(browser, step = async () => {}) {
  await tap(browser, centre(await rectOf(browser, '#canvas')));
  await step();
  const play = await waitProbe(browser, 0, MenuPlay);
  await tap(browser, await enterControl(browser));
  await step();
  const menu = await waitProbe(browser, 0, MenuMain);
  await tap(browser, await menuLine(browser, 2));
  await step();
  const options = await waitProbe(browser, 0, MenuOptions);
  for (let i = 0; i < 2; ++i) {
    await tap(browser, await menuLine(browser, 1));
    await step();
    await browser.waitFor(`Module._webProbe(13) === ${i === 0 ? 1 : ControllerMouse}`, 5000);
  }
  await step();
  const touchNamed = (await probe(browser, 13)) === ControllerMouse && (await probe(browser, 14)) === glyphTouch;
  if (!(await browser.evaluate('new URLSearchParams(location.search).has("step")'))) {
    await sleep(1500); // the picture only: the lines have flown in
    await shoot(browser, 'options.png');
  }
  await tap(browser, await backControl(browser));
  await step();
  const back = await waitProbe(browser, 0, MenuMain);
  await tap(browser, await menuLine(browser, 0));
  await step();
  const game = (await waitProbe(browser, 0, MenuPlay)) && (await probe(browser, 4)) === 3;
  return { play, menu, options, touchNamed, back, game };
}

// The share of pixels of the picture that differ between two screenshots.
async function differingShare(browser, a, b) {
  const r = await rectOf(browser, '#canvas');
  let differ = 0, all = 0;
  for (let y = Math.ceil(r.y); y < r.y + r.height - 1; ++y)
    for (let x = Math.ceil(r.x); x < r.x + r.width - 1; ++x) {
      const i = 4 * (y * a.width + x);
      if (Math.abs(a.rgba[i] - b.rgba[i]) + Math.abs(a.rgba[i + 1] - b.rgba[i + 1]) + Math.abs(a.rgba[i + 2] - b.rgba[i + 2]) > 24) ++differ;
      ++all;
    }
  return differ / all;
}

// A game reached by touch on a page that steps only when told, then a drag by dx: the same frames, the
// same game, so two such runs differ only by the drag.
async function steeredPicture(browser, origin, dx, name) {
  await openPage(browser, `${origin}?step`);
  const step = (n = 3) => browser.evaluate(`Module._webRunFrames(${n}, 16)`);
  const reached = await toGameByTouch(browser, step);
  await step(300); // the camera comes in to the arena
  const before = await probe(browser, 15);
  const r = await rectOf(browser, '#canvas');
  await drag(browser, [r.x + r.width / 2, r.y + r.height / 2], [r.x + r.width / 2 + dx, r.y + r.height / 2], () => step(1));
  await step(4);
  return { reached: Object.values(reached).every(Boolean), before, after: await probe(browser, 15), shot: await shoot(browser, name) };
}


async function run() {
  const relay = await start(relayProgram, ['--bind', '127.0.0.1', '--port', '0', '--web', webDir], /listening on port \d+/, 'the relay');
  const port = Number(relay.lines.join('\n').match(/listening on port (\d+)/)[1]);
  const origin = `http://127.0.0.1:${port}/`;
  const browser = await launchBrowser({ autoplay: true });
  children.push(browser.process);
  const hosts = [];
  try {
    await browser.open('about:blank');
    await holdPhone(browser, portrait);
    check('the page opens on a phone', await openPage(browser, origin));
    check('a touch screen shows the touch controls, lettered in the game\'s font',
          await browser.waitFor('Module.touchControlsShown() && document.querySelectorAll(".touch-control").length === 2 &&' +
                                ' document.querySelector(".touch-control").getAttribute("aria-label") === "back"', 5000));
    await checkLayout(browser, portrait, 'portrait');
    await holdPhone(browser, landscape);
    await checkLayout(browser, landscape, 'landscape');
    await holdPhone(browser, portrait);
    await checkLayout(browser, portrait, 'portrait');

    // The whole way by touch, in real time.
    check('the title shows', (await probe(browser, 0)) === MenuIntro);
    const way = await toGameByTouch(browser);
    check('a tap on the title starts play', way.play);
    check('MENU opens the menu', way.menu);
    check('a tap on OPTIONS opens the options', way.options);
    check('taps on player 1\'s line make its controller the mouse, shown as touch', way.touchNamed,
          `controller ${await probe(browser, 13)}, symbol ${await probe(browser, 14)}`);
    check('BACK leaves the options', way.back);
    check('a tap on START starts a game', way.game);
    let before = await probe(browser, 7);
    const r = await rectOf(browser, '#canvas');
    await drag(browser, [r.x + r.width * 0.7, r.y + r.height / 2], [r.x + r.width * 0.3, r.y + r.height * 0.3]);
    check('a drag steers the paddles', await browser.waitFor(`Module._webProbe(7) !== ${before}`, 3000),
          `${before} then ${await probe(browser, 7)}`);
    await tap(browser, await enterControl(browser));
    check('MENU opens the menu in play', await waitProbe(browser, 0, MenuMain));
    await tap(browser, await backControl(browser));
    check('BACK closes it', await waitProbe(browser, 0, MenuPlay));
    await tap(browser, await backControl(browser));
    check('BACK leaves the game for the title', await waitProbe(browser, 0, MenuIntro));
    await tap(browser, await enterControl(browser));
    await waitProbe(browser, 0, MenuPlay);
    await tap(browser, await enterControl(browser));
    await waitProbe(browser, 0, MenuMain);
    await tap(browser, await menuLine(browser, 3));
    check('a tap on BYE says goodbye', await waitProbe(browser, 0, MenuGoodbye));
    await tap(browser, await backControl(browser));
    check('BACK ends the goodbye: the closing screen',
          await browser.waitFor('!document.getElementById("closing").hidden', 20000));
    await sleep(600);
    await browser.evaluate('window.closedPage = true');
    await tap(browser, [portrait.width / 2, portrait.height / 2]);
    check('a tap on the closing screen shows the title again', await browser.waitFor(
      'window.closedPage === undefined && typeof Module !== "undefined" && Module.calledRun === true && Module._webProbe(0) === 0', 30000));

    // Steering seen in pictures: the same game twice, dragged left and dragged right.
    const left = await steeredPicture(browser, origin, -120, 'steered-left.png');
    const right = await steeredPicture(browser, origin, 120, 'steered-right.png');
    const share = await differingShare(browser, left.shot, right.shot);
    check('by touch alone to a game, twice the same', left.reached && right.reached && left.before === right.before);
    check('a drag left and a drag right steer the paddles apart, and the pictures show it',
          (left.after - left.before) * (right.after - right.before) < 0 && share > 0.01,
          `${left.before} -> ${left.after} | ${right.after}, ${(share * 100).toFixed(2)}% of the picture differs`);

    // A phone in a room beside a desktop: its drag steers its player (player 2, the mouse) on both.
    const host = await start(captureProgram, ['--join', `ws://127.0.0.1:${port}/`, '--sites', '2', '--frames', String(hostFrames),
                                              '--input', join(workDir, 'host.txt'), '--hashes'], /^room \S+ site \d+$/, 'the host');
    hosts.push(host);
    const room = host.lines.find((l) => l.startsWith('room ')).split(' ')[1];
    check('the phone joins the desktop\'s room',
          await openPage(browser, `${origin}?join=${encodeURIComponent(`ws://127.0.0.1:${port}/${room}`)}`));
    await browser.evaluate(roomPageHelpers);
    check('the host\'s keys start a game on the phone',
          await browser.waitFor(`roomStatus().phase === 'playing' && Module._webProbe(0) === ${MenuPlay} && ` +
                                'Number(roomStatus().confirmed) > 240', 90000));
    before = await probe(browser, 7);
    const dragFrom = Number((await browser.evaluate('roomStatus()')).shown);
    const q = await rectOf(browser, '#canvas');
    await drag(browser, [q.x + q.width * 0.3, q.y + q.height * 0.6], [q.x + q.width * 0.8, q.y + q.height * 0.4]);
    check('the phone\'s drag steers its player in the shared game', await browser.waitFor(`Module._webProbe(7) !== ${before}`, 5000),
          `${before} then ${await probe(browser, 7)}`);
    await shoot(browser, 'room.png');
    const ended = await (async () => {
      const until = Date.now() + 90000;
      while (host.exit === null && Date.now() < until) await sleep(100);
      return host.exit === 0;
    })();
    const hostHashes = new Map(host.lines.filter((l) => l.startsWith('hash ')).map((l) => l.split(' ').slice(1)));
    const last = Math.max(0, ...Array.from(hostHashes.keys(), Number));
    await browser.waitFor(`Number(roomStatus().confirmed) >= ${last}`, 30000);
    const after = [...hostHashes].filter(([frame]) => Number(frame) > dragFrom + 30);
    const agree = [];
    for (const [frame, hash] of after) agree.push((await browser.evaluate(`cString(Module._webRoomHash(${frame}))`)) === hash);
    check('the desktop holds the same steered game: every hash after the drag agrees',
          ended && after.length > 0 && agree.every(Boolean), `${agree.filter(Boolean).length} of ${after.length}, exit ${host.exit}`);

    const exceptions = browser.console.filter((m) => m.type === 'exception' || m.type === 'assert');
    check('no exception in the page', exceptions.length === 0, exceptions.map((m) => m.text).join(' | ').slice(0, 300));
  } finally {
    await browser.close();
    for (const h of hosts) await stopProcess(h.process);
    await stopProcess(relay.process);
  }
}

const watchdog = setTimeout(() => {
  console.log('FAIL the test did not end within five minutes');
  for (const child of children) child.kill('SIGKILL');
  process.exit(1);
}, 300000);
await run().catch((error) => check('the run itself', false, String(error && error.stack || error)));
clearTimeout(watchdog);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
