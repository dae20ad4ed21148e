// The game's page in headless Chromium, served as plain static files: the
// title, the sound hint and the first gesture, the music, the effects against
// the desktop's, the menus, a new game, every human controller, the view
// modes, focus loss, a minute of play without console errors or gaps in the
// sound, and the goodbye with the closing screen.
//   node --experimental-websocket page_test.mjs WEB_DIR DESKTOP_DIR
// WEB_DIR holds the built page; DESKTOP_DIR the six effect WAV files the
// desktop's bounzer-sfx wrote and the desktop's capture of frames 300 and 700
// (frame300.png, frame700.png; Enter before frame 301) from bounzer-capture.
// Prints one line per check and the frame timings.
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, serveFolder, sleep } from './browser.mjs';
import { decodePng } from './png.mjs';
import { check, finish, guarded } from './support.mjs';

const [webDir, desktopDir] = process.argv.slice(2);
const enterBefore = 301;
const comparedFrames = [300, 700];
const playSeconds = Number(process.env.BOUNZER_WEB_PLAY_SECONDS || 60);

function loadAverage() {
  return loadavg()[0];
}

const MenuGoodbye = -1, MenuIntro = 0, MenuPlay = 1, MenuMain = 2;

async function probe(browser, what) {
  return browser.evaluate(`Module._webProbe(${what})`);
}

async function waitProbe(browser, what, value, timeoutMs = 5000) {
  return browser.waitFor(`Module._webProbe(${what}) === ${value}`, timeoutMs);
}

// The canvas's place in the page and the share of lit pixels in regions of it.
async function lookAtPicture(browser) {
  const rect = await browser.evaluate(`(() => { const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, innerWidth, innerHeight, dpr: devicePixelRatio }; })()`);
  const shot = decodePng(await browser.screenshot());
  const scale = shot.width / rect.innerWidth;
  // Fraction of pixels brighter than level in the canvas region (u0..u1, v0..v1 of its width and height).
  const lit = (u0, v0, u1, v1, level, white = false) => {
    let count = 0, all = 0;
    for (let y = Math.floor((rect.y + v0 * rect.height) * scale); y < (rect.y + v1 * rect.height) * scale; ++y) {
      for (let x = Math.floor((rect.x + u0 * rect.width) * scale); x < (rect.x + u1 * rect.width) * scale; ++x) {
        const i = 4 * (y * shot.width + x);
        const r = shot.rgba[i], g = shot.rgba[i + 1], b = shot.rgba[i + 2];
        const bright = white ? Math.min(r, g, b) > level : Math.max(r, g, b) > level;
        if (bright) ++count;
        ++all;
      }
    }
    return all ? count / all : 0;
  };
  return { rect, lit };
}

function readWaveSamples(path) {
  const bytes = readFileSync(path);
  let at = 12;
  while (at < bytes.length) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') return bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size;
  }
  throw new Error('no data in ' + path);
}

async function pageEffect(browser, effect) {
  const base64 = await browser.evaluate(`(() => {
    const at = Module._webEffectSamples(${effect}), n = Module._webEffectLength(${effect});
    const bytes = new Uint8Array(HEAP16.buffer, at, 2 * n);
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(text); })()`);
  return Buffer.from(base64, 'base64');
}

const MenuOptions = 3;

// Keys until the main menu shows: Enter from play, Escape from the options.
// A game that is over goes back to the main menu by itself first.
async function toMainMenu(browser) {
  await browser.waitFor('Module._webProbe(10) === 0', 12000);
  for (let i = 0; i < 4 && (await probe(browser, 0)) !== MenuMain; ++i) {
    const level = await probe(browser, 0);
    await browser.key(level === MenuOptions ? 'Escape' : 'Enter');
    await browser.waitFor(`Module._webProbe(0) !== ${level}`, 2000);
  }
  return (await probe(browser, 0)) === MenuMain;
}

// Down until the main menu's cursor stands on line (0 START .. 3 BYE), then Enter.
async function chooseMainMenuLine(browser, line) {
  for (let i = 0; i < 8 && (await probe(browser, 9)) % 4 !== line; ++i) {
    await browser.key('ArrowDown');
    await sleep(100);
  }
  await browser.key('Enter');
}

async function audio(browser) {
  return browser.evaluate('Object.assign({}, Module.audioStats)');
}

async function frameTimes(browser, phase) {
  const f = await browser.evaluate(`[0, 1, 2, 3, 4].map((k) => Module._webFrameTimes(${phase}, k))`);
  return { frames: f[0], workMs: f[1] / Math.max(f[0], 1), workMaxMs: f[2],
           intervalMs: f[3] / Math.max(f[0] - 1, 1), intervalMaxMs: f[4] };
}

async function run() {
  const server = await serveFolder(webDir);
  // Without the autoplay switch, as a visitor's browser: sound waits for a gesture.
  const browser = await launchBrowser({ width: 1000, height: 640, autoplay: false });
  try {
    await browser.open(server.url);
    check('page starts from a plain static server',
          await browser.waitFor('typeof Module !== "undefined" && Module.calledRun === true && Module._webProbe(6) === 1', 30000));
    check('no cross-origin isolation needed', (await browser.evaluate('self.crossOriginIsolated')) === false);
    check('first frame', await browser.waitFor('Module._webFrameTimes(0, 0) >= 1', 30000),
          `${Math.round(await browser.evaluate('Module.firstFrameMs'))} ms after navigation`);

    // The title: the intro zooms in for a few seconds, then stands.
    await sleep(3000);
    const title = await lookAtPicture(browser);
    const r = title.rect;
    check('canvas keeps 4:3 and fills the window', Math.abs(r.width / r.height - 4 / 3) < 0.01 &&
          (Math.abs(r.width - r.innerWidth) < 1 || Math.abs(r.height - r.innerHeight) < 1) &&
          Math.abs(r.x + r.width / 2 - r.innerWidth / 2) < 1, `${r.width}x${r.height} in ${r.innerWidth}x${r.innerHeight}`);
    const centre = title.lit(0.25, 0.35, 0.75, 0.65, 200, true);
    // Nothing but the title: the edges stay dark (the sound hint lies along the bottom).
    const edges = title.lit(0, 0, 1, 0.25, 40) + title.lit(0, 0.25, 0.15, 0.85, 40) + title.lit(0.85, 0.25, 1, 0.85, 40);
    check('title shows', centre > 0.02 && edges < 0.01, `centre ${centre.toFixed(3)} edges ${edges.toFixed(4)}`);
    check('the intro is shown', (await probe(browser, 0)) === MenuIntro);
    check('sound waits for a gesture with a hint',
          (await audio(browser)).state === 'suspended' && !(await browser.evaluate('document.getElementById("hint").hidden')));

    // Any key is the gesture; Down does nothing in the intro.
    await browser.key('ArrowDown');
    check('a key press starts the sound and hides the hint',
          await browser.waitFor('Module.audioStats.state === "running" && document.getElementById("hint").hidden', 5000));
    await sleep(2500);
    let sound = await audio(browser);
    check('music plays through the audio worklet', sound.kind === 'worklet' && sound.played > 44100 && sound.rms > 0.01,
          `played ${sound.played}, rms ${sound.rms.toFixed(3)}`);

    for (let effect = 0; effect < 6; ++effect) {
      const desktop = readWaveSamples(join(desktopDir, `effect${effect}.wav`));
      const page = await pageEffect(browser, effect);
      check(`effect ${effect} has the desktop's samples`, page.length > 0 && page.equals(desktop),
            `${page.length / 2} samples`);
    }

    // Enter: intro to play, play to the main menu, START to a new game.
    await browser.key('Enter');
    check('Enter leaves the intro', await waitProbe(browser, 0, MenuPlay));
    await browser.key('Enter');
    check('Enter opens the main menu', await waitProbe(browser, 0, MenuMain));
    await chooseMainMenuLine(browser, 0);
    check('START begins a new game', (await waitProbe(browser, 0, MenuPlay)) && (await probe(browser, 4)) === 3);

    const arrowsBefore = await probe(browser, 2);
    await browser.keyDown('ArrowLeft');
    await sleep(400);
    await browser.keyUp('ArrowLeft');
    const arrowsLeft = await probe(browser, 2);
    await browser.keyDown('ArrowUp');
    await sleep(400);
    await browser.keyUp('ArrowUp');
    const arrowsUp = await probe(browser, 2);
    check('arrow keys move the arrow player\'s paddles', arrowsLeft !== arrowsBefore && arrowsUp !== arrowsLeft,
          `${arrowsBefore.toFixed(3)} ${arrowsLeft.toFixed(3)} ${arrowsUp.toFixed(3)}`);

    await browser.click(r.x + r.width / 2, r.y + r.height / 2);
    check('a click on the canvas catches the pointer',
          await browser.waitFor('document.pointerLockElement === document.getElementById("canvas")', 3000));
    const mouseBefore = await probe(browser, 7);
    for (let i = 0; i < 10; ++i) {
      await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: r.x + r.width / 2 + 8 * (i + 1), y: r.y + r.height / 2 + 5 * (i + 1) });
      await sleep(30);
    }
    await sleep(200);
    check('the mouse moves the mouse player\'s paddles', (await probe(browser, 7)) !== mouseBefore);

    await browser.key('Digit3');
    const viewThree = await waitProbe(browser, 8, 2, 2000);
    await browser.key('Digit1');
    check('digit keys choose the view mode', viewThree && (await waitProbe(browser, 8, 0, 2000)));

    await browser.evaluate('window.dispatchEvent(new Event("blur"))');
    const pausedAt = await frameTimes(browser, 1);
    await sleep(500);
    const stillPaused = await frameTimes(browser, 1);
    check('losing the focus pauses', (await probe(browser, 1)) === 0 && stillPaused.frames <= pausedAt.frames + 1);
    await browser.evaluate('window.dispatchEvent(new Event("focus"))');
    await sleep(500);
    check('the focus back resumes', (await probe(browser, 1)) === 1 && (await frameTimes(browser, 1)).frames > stillPaused.frames + 5);

    // A minute of play: every controller's keys, view modes and a pause menu.
    const before = await audio(browser);
    const keys = ['ArrowLeft', 'ArrowUp', 'KeyA', 'KeyW', 'ArrowRight', 'ArrowDown', 'KeyD', 'KeyS', 'Digit2', 'Digit4', 'Digit1'];
    const playEnd = Date.now() + playSeconds * 1000;
    let sawGameOver = false;
    for (let i = 0; Date.now() < playEnd; ++i) {
      await browser.key(keys[i % keys.length], 250);
      await sleep(500);
      sawGameOver ||= (await probe(browser, 10)) > 0;
      // The main menu over the game now and then; a new game once one is over.
      if (i % 25 === 24 || (await probe(browser, 0)) !== MenuPlay) {
        await toMainMenu(browser);
        await sleep(500);
        await chooseMainMenuLine(browser, 0);
      }
    }
    const after = await audio(browser);
    const playedSeconds = (after.played - before.played) / 44100;
    check('the sound keeps running during play', playedSeconds > playSeconds * 0.9, `${playedSeconds.toFixed(1)} s played`);
    // Gaps are judged only on a machine with time to spare: with many more
    // runnable tasks than cores, no page keeps its thread on time.
    const gaps = `${after.underruns - before.underruns} gaps, lead ${after.ahead} frames, load ${loadAverage()}`;
    if (loadAverage() > 2 * cpus().length) console.log(`skip no gap in the sound during play (machine overloaded: ${gaps})`);
    else check('no gap in the sound during play', after.underruns === before.underruns, gaps);
    check('the output carries music during play', after.rms > 0.01 && after.peak > 0.1, `rms ${after.rms.toFixed(3)}`);
    // Nobody steers the human players' paddles for long: within a minute a
    // game runs out of points and ends in the explosion.
    if (playSeconds >= 60) check('a game ends in its explosion during the minute', sawGameOver);

    await browser.key('KeyF');
    const full = await browser.waitFor('document.fullscreenElement !== null', 3000);
    const fullRect = await browser.evaluate(`(() => { const r = document.getElementById('canvas').getBoundingClientRect();
      return { width: r.width, height: r.height, innerWidth, innerHeight }; })()`);
    await browser.key('KeyF');
    const back = await browser.waitFor('document.fullscreenElement === null', 3000);
    check('F switches to full screen and back, the canvas keeping 4:3', full && back &&
          Math.abs(fullRect.width / fullRect.height - 4 / 3) < 0.01 &&
          (Math.abs(fullRect.width - fullRect.innerWidth) < 1 || Math.abs(fullRect.height - fullRect.innerHeight) < 1),
          `${fullRect.width}x${fullRect.height} in ${fullRect.innerWidth}x${fullRect.innerHeight}`);

    const timings = { menus: await frameTimes(browser, 0), play: await frameTimes(browser, 1) };

    // BYE: the camera backs away, then the closing screen offers a new start.
    const inMenu = await toMainMenu(browser);
    await chooseMainMenuLine(browser, 3);
    check('BYE says goodbye', inMenu && (await waitProbe(browser, 0, MenuGoodbye, 2000)),
          `level ${await probe(browser, 0)}, cursor ${(await probe(browser, 9)) % 4}`);
    // The closing text scrolls for about a minute and a half; Escape ends it
    // at once, through the same end of the frame loop.
    await sleep(3000);
    check('the goodbye runs on', (await probe(browser, 0)) === MenuGoodbye &&
          (await browser.evaluate('document.getElementById("closing").hidden')));
    // A caught pointer takes the first Escape for itself (the browser's rule).
    await browser.evaluate('document.exitPointerLock()');
    await browser.waitFor('document.pointerLockElement === null', 2000);
    await browser.key('Escape');
    check('the end of the goodbye shows the closing screen',
          await browser.waitFor('!document.getElementById("closing").hidden && document.getElementById("canvas").hidden', 20000));
    await sleep(600);
    await browser.evaluate('window.closedPage = true');
    await browser.key('Enter');
    check('a key on the closing screen shows the title again', await browser.waitFor(
      'window.closedPage === undefined && typeof Module !== "undefined" && Module.calledRun === true &&' +
      ' Module._webProbe(0) === 0 && Module._webFrameTimes(0, 0) > 10', 30000));

    const errors = browser.console.filter((m) => m.type === 'error' || m.type === 'exception' || m.type === 'assert');
    check('no error in the console', errors.length === 0, errors.map((m) => m.text).join(' | ').slice(0, 300));
    return timings;
  } finally {
    await browser.close();
    server.close();
  }
}

// The same frames as the desktop's capture: the page steps its frames on the
// same simulated clock (?step) in a 640x480 window, so each canvas pixel is a
// screen pixel. The pictures differ only where two software rasterisers round
// differently.
async function comparePictures() {
  const server = await serveFolder(webDir);
  const browser = await launchBrowser({ autoplay: true });
  try {
    await browser.open('about:blank');
    await browser.send('Emulation.setDeviceMetricsOverride', { width: 640, height: 480, deviceScaleFactor: 1, mobile: false });
    await browser.send('Page.navigate', { url: server.url + '?step' });
    await browser.waitFor('typeof Module !== "undefined" && Module.calledRun === true', 30000);
    await browser.evaluate('document.getElementById("fullscreen").hidden = true');
    let frame = 0, entered = false;
    for (const shown of comparedFrames) {
      if (!entered && shown >= enterBefore) {
        frame = await browser.evaluate(`Module._webRunFrames(${enterBefore - frame}, 16)`);
        await browser.key('Enter');
        entered = true;
      }
      frame = await browser.evaluate(`Module._webRunFrames(${shown + 1 - frame}, 16)`);
      await sleep(300); // the browser shows the canvas once the task is done
      const page = decodePng(await browser.screenshot());
      const desktop = decodePng(readFileSync(join(desktopDir, `frame${shown}.png`)));
      let sum = 0, far = 0, lit = 0;
      for (let y = 0; y < 480; ++y) {
        for (let x = 0; x < 640; ++x) {
          const i = 4 * (y * page.width + x), j = 4 * (y * desktop.width + x);
          let d = 0;
          for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(page.rgba[i + c] - desktop.rgba[j + c]));
          sum += d;
          if (d > 32) ++far;
          if (Math.max(desktop.rgba[j], desktop.rgba[j + 1], desktop.rgba[j + 2]) > 64) ++lit;
        }
      }
      const n = 640 * 480;
      check(`frame ${shown} looks as on the desktop`, page.width === 640 && page.height === 480 &&
            sum / n < 2 && far / n < 0.01 && lit / n > 0.005,
            `mean difference ${(sum / n).toFixed(2)}, ${(100 * far / n).toFixed(2)} % of pixels far off`);
    }
    const errors = browser.console.filter((m) => m.type === 'error' || m.type === 'exception');
    check('no error in the console while stepping', errors.length === 0, errors.map((m) => m.text).join(' | ').slice(0, 300));
  } finally {
    await browser.close();
    server.close();
  }
}

// Where a page has no AudioWorklet (not a secure context), the older
// processor node plays the same mix from the page's thread.
async function checkSoundWithoutWorklet() {
  const server = await serveFolder(webDir);
  const browser = await launchBrowser({ autoplay: true });
  try {
    await browser.open('about:blank');
    await browser.send('Page.addScriptToEvaluateOnNewDocument', { source: 'delete window.AudioWorkletNode;' });
    await browser.send('Page.navigate', { url: server.url });
    await browser.waitFor('typeof Module !== "undefined" && Module.calledRun === true', 30000);
    await browser.waitFor('Module.audioStats.played > 3 * 44100', 15000);
    const sound = await audio(browser);
    check('without AudioWorklet the music plays through a ScriptProcessor', sound.kind === 'script-processor' &&
          sound.state === 'running' && sound.rms > 0.01, `${sound.kind}, played ${sound.played}, rms ${sound.rms.toFixed(3)}`);
  } finally {
    await browser.close();
    server.close();
  }
}

await guarded('the pictures', comparePictures);
await guarded('the older audio output', checkSoundWithoutWorklet);
const timings = await guarded('the run itself', run);
if (timings) {
  for (const phase of ['menus', 'play']) {
    const t = timings[phase];
    console.log(`frames in ${phase}: ${t.frames}, ${t.workMs.toFixed(2)} ms in the frame (longest ${t.workMaxMs.toFixed(1)}),` +
                ` ${t.intervalMs.toFixed(2)} ms apart (longest ${t.intervalMaxMs.toFixed(1)})`);
  }
}
finish();
