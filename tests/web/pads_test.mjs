// Pads in the page, without hardware: a script put in before the page loads
// stands in for navigator.getGamepads with eight slots, as browsers list them
// with nothing plugged in, and a standard-mapping pad the test plugs into
// them, told of by the events a browser sends; it counts the page's reads.
// The page steps its frames on a simulated clock (?step), so the pad's state
// is sampled by a known frame and nothing waits on time.
// A whole session by pad: the title, the main menu, the options (the pad is
// in the cycle only while plugged in), a game the stick steers, the pad
// unplugged (the paddles hold), back in, the goodbye.
//   node --experimental-websocket pads_test.mjs WEB_DIR
import { launchBrowser, serveFolder } from './browser.mjs';
import { check, runAndEnd } from './support.mjs';

const [webDir] = process.argv.slice(2);

const fakePads = `
  window.testPads = [null, null, null, null, null, null, null, null];
  window.padReads = 0;
  // As a browser does: an event when a pad comes or goes, the list of pads as it stands at each call.
  const tell = (type, pad) => { const event = new Event(type); event.gamepad = pad; window.dispatchEvent(event); };
  window.plugPad = (slot) => {
    window.testPads[slot] = { id: 'test pad', index: slot, connected: true, mapping: 'standard', timestamp: 0,
      axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
    tell('gamepadconnected', window.testPads[slot]);
  };
  window.unplugPad = (slot) => {
    const pad = window.testPads[slot];
    window.testPads[slot] = null;
    pad.connected = false;
    tell('gamepaddisconnected', pad);
  };
  window.setButton = (slot, button, down) => {
    const b = window.testPads[slot].buttons[button];
    b.pressed = down; b.value = down ? 1 : 0;
  };
  window.setStick = (slot, x, y) => { window.testPads[slot].axes[0] = x; window.testPads[slot].axes[1] = y; };
  Navigator.prototype.getGamepads = function () { ++window.padReads; return window.testPads; };
`;

const A = 0, B = 1, Start = 9, Up = 12, Down = 13;
const MenuGoodbye = -1, MenuIntro = 0, MenuPlay = 1, MenuMain = 2, MenuOptions = 3;
const ControllerComputer = 3, ControllerPad0 = 4, ControllerMouse = 2;

async function run() {
  const server = await serveFolder(webDir);
  const browser = await launchBrowser({ width: 640, height: 480 });
  try {
    await browser.open('about:blank');
    await browser.send('Page.addScriptToEvaluateOnNewDocument', { source: fakePads });
    await browser.send('Page.navigate', { url: server.url + '?step' });
    if (!await browser.waitFor('typeof Module !== "undefined" && Module.calledRun === true', 60000))
      throw new Error('the page did not start');
    const frames = (n) => browser.evaluate(`Module._webRunFrames(${n}, 16)`);
    const probe = (what) => browser.evaluate(`Module._webProbe(${what})`);
    const press = async (button) => {
      await browser.evaluate(`setButton(0, ${button}, true)`);
      await frames(1);
      await browser.evaluate(`setButton(0, ${button}, false)`);
      await frames(1);
    };
    const reads = () => browser.evaluate('window.padReads');
    await frames(30);
    check('with no pad told of, no frame reads the pads', await probe(0) === MenuIntro && await reads() === 0,
          `${await reads()} reads`);
    // A pad beyond the game's four slots: the eight slots are read, and the
    // four the game has are empty whatever the list's length.
    await browser.evaluate('plugPad(5)');
    await browser.evaluate(`setButton(5, ${A}, true)`);
    await frames(10);
    check('eight listed slots with no pad in the first four are no pad: the title stays',
          await probe(0) === MenuIntro && await reads() === 10, `${await reads()} reads`);
    await browser.evaluate('unplugPad(5)');
    await frames(1);
    const readsAfterUnplug = await reads();
    await frames(20);
    check('once the pad has gone, no frame reads the pads', await reads() === readsAfterUnplug,
          `${readsAfterUnplug} -> ${await reads()} reads`);

    // Without a pad the options cycle is the keyboard's: mouse, then computer.
    await browser.evaluate('plugPad(0)');
    const readsBefore = await reads();
    await frames(12);
    check('a pad told of is read once a frame', await reads() - readsBefore === 12 && await probe(0) === MenuIntro,
          `${await reads() - readsBefore} reads in 12 frames`);
    await press(A);
    check('A on the title starts play', await probe(0) === MenuPlay);
    await press(Start);
    check('Start opens the main menu', await probe(0) === MenuMain);
    await press(Down);
    await press(Down);
    check('the d-pad moves the cursor', await probe(9) === 2, `cursor ${await probe(9)}`);
    await press(A);
    check('A opens the options', await probe(0) === MenuOptions);
    await browser.evaluate('setStick(0, 0, -0.9)');
    await frames(2);
    await browser.evaluate('setStick(0, 0, 0)');
    await frames(2);
    check('the stick moves the cursor', await probe(9) === 1, `cursor ${await probe(9)}`);
    await press(A);
    await press(A);
    check('player 1 steps on to the mouse', await probe(13) === ControllerMouse, `controller ${await probe(13)}`);
    await browser.evaluate('unplugPad(0)');
    await frames(2);
    await browser.evaluate('plugPad(1)'); // a second pad arrives while the first is away
    await frames(2);
    await browser.evaluate('unplugPad(1)');
    await frames(2);
    // No pad now: Enter on the keyboard cycles on past the mouse to the computer.
    await browser.keyDown('Enter');
    await browser.keyUp('Enter');
    await frames(2);
    check('without a pad the mouse is followed by the computer', await probe(13) === ControllerComputer,
          `controller ${await probe(13)}`);
    await browser.keyDown('Enter');
    await browser.keyUp('Enter');
    await frames(1);
    await browser.keyDown('Enter');
    await browser.keyUp('Enter');
    await frames(1);
    await browser.keyDown('Enter');
    await browser.keyUp('Enter');
    await frames(1);
    check('back on the mouse', await probe(13) === ControllerMouse, `controller ${await probe(13)}`);
    await browser.evaluate('plugPad(0)');
    await frames(2);
    await press(A);
    check('with a pad plugged in the mouse is followed by the pad', await probe(13) === ControllerPad0,
          `controller ${await probe(13)}`);

    await press(B);
    check('B goes back to the main menu', await probe(0) === MenuMain);
    await press(Up);
    check('the cursor is on START', await probe(9) === 0, `cursor ${await probe(9)}`);
    await press(A);
    check('A starts a game', await probe(0) === MenuPlay);

    const start = await probe(12);
    await browser.evaluate('setStick(0, -1, -1)');
    await frames(20);
    const steered = await probe(12);
    check('the stick steers the pad player\'s paddles', steered !== start, `${start} -> ${steered}`);
    await browser.evaluate('unplugPad(0)');
    await frames(1);
    const held = await probe(12);
    await frames(20);
    check('unplugged, the paddles hold still', await probe(12) === held, `${held} -> ${await probe(12)}`);
    await browser.evaluate('plugPad(0)');
    await browser.evaluate('setStick(0, 1, 1)');
    await frames(20);
    check('plugged back in, it steers on', await probe(12) !== held, `${held} -> ${await probe(12)}`);
    await browser.evaluate('setStick(0, 0, 0)');

    await press(Start);
    await press(Up);
    await press(A);
    check('Start, Up and A say goodbye', await probe(0) === MenuGoodbye);
    const errors = browser.console.filter((m) => m.type === 'error' || m.type === 'exception');
    check('no error in the console', errors.length === 0, errors.map((m) => m.text).join(' | ').slice(0, 300));
  } finally {
    await browser.close();
    server.close();
  }
}

await runAndEnd(run);
