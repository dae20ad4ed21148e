// Figures of the page in headless Chromium (software WebGL2): navigation to
// the first frame, frame times in the menus and in play, the sound's lead and
// gaps, memory, and the size of the files, raw and gzip-compressed. Writes a
// screenshot of play when given a path.
//   node --experimental-websocket bench/web/page_figures.mjs WEB_DIR [SHOT.png]
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchBrowser, serveFolder, sleep } from '../../tests/web/browser.mjs';

const [webDir, shotPath] = process.argv.slice(2);
const menuSeconds = 10, playSeconds = 30;

// Memory of a process and all its descendants, in KB (Linux).
function residentKb(pid) {
  let total = 0;
  try {
    // The proportional share, so that memory the processes share counts once.
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    total += Number((rollup.match(/Pss:\s+(\d+)/) || [0, 0])[1]);
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const children = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
      for (const child of children ? children.split(/\s+/) : []) total += residentKb(Number(child));
    }
  } catch {
    // gone meanwhile
  }
  return total;
}

function sizes() {
  const rows = [];
  for (const name of readdirSync(webDir).sort()) {
    const bytes = readFileSync(join(webDir, name));
    rows.push({ name, raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length });
  }
  return rows;
}

async function frameTimes(browser, phase) {
  const f = await browser.evaluate(`[0, 1, 2, 3, 4].map((k) => Module._webFrameTimes(${phase}, k))`);
  return `${f[0]} frames, ${(f[3] / Math.max(f[0] - 1, 1)).toFixed(1)} ms apart (longest ${f[4].toFixed(0)}),` +
         ` ${(f[1] / Math.max(f[0], 1)).toFixed(2)} ms of it in the game's frame (longest ${f[2].toFixed(0)})`;
}

const server = await serveFolder(webDir);
// Sound may start at once here: the figures are of a page that plays.
const browser = await launchBrowser({ autoplay: true });
try {
  await browser.open('about:blank');
  await browser.send('Emulation.setDeviceMetricsOverride', { width: 800, height: 600, deviceScaleFactor: 1, mobile: false });
  await browser.send('Page.navigate', { url: server.url });
  await browser.waitFor('typeof Module !== "undefined" && Module.firstFrameMs > 0', 60000);
  const ready = await browser.evaluate(`(() => { const n = performance.getEntriesByType('navigation')[0];
    const wasm = performance.getEntriesByType('resource').find((r) => r.name.endsWith('.wasm'));
    return { domContentLoaded: n.domContentLoadedEventEnd, wasmLoaded: wasm ? wasm.responseEnd : 0,
             firstFrame: Module.firstFrameMs }; })()`);
  console.log(`load average at the start: ${loadavg()[0].toFixed(1)}`);
  console.log(`navigation to DOMContentLoaded: ${ready.domContentLoaded.toFixed(0)} ms, to the wasm file loaded:` +
              ` ${ready.wasmLoaded.toFixed(0)} ms, to the first frame: ${ready.firstFrame.toFixed(0)} ms`);

  // The intro gives way to play by itself after 8 s; then the computer plays
  // every paddle until Enter opens the main menu.
  await sleep(14000);
  if (shotPath) writeFileSync(shotPath, await browser.screenshot());
  await sleep(playSeconds * 1000);
  await browser.key('Enter');
  await sleep(menuSeconds * 1000);
  console.log(`menus and intro: ${await frameTimes(browser, 0)}`);
  console.log(`play: ${await frameTimes(browser, 1)}`);
  const sound = await browser.evaluate('Object.assign({}, Module.audioStats)');
  console.log(`sound: ${sound.kind}, ${(sound.played / 44100).toFixed(1)} s played, ${sound.underruns} gaps,` +
              ` lead now ${sound.ahead} frames (${(sound.ahead / 44.1).toFixed(0)} ms); gaps at ${JSON.stringify(sound.gapTimes)}` +
              ` of ${sound.time.toFixed(1)} s`);
  const metrics = Object.fromEntries((await browser.send('Performance.enable').then(() => browser.send('Performance.getMetrics')))
    .metrics.map((m) => [m.name, m.value]));
  const wasmHeap = await browser.evaluate('HEAP8.length');
  const wasmUsed = await browser.evaluate('Module._webProbe(11)');
  console.log(`memory: wasm memory ${(wasmHeap / 1048576).toFixed(1)} MB, ${(wasmUsed / 1048576).toFixed(2)} MB of it in use;` +
              ` JS heap used ${(metrics.JSHeapUsedSize / 1048576).toFixed(1)} MB of ${(metrics.JSHeapTotalSize / 1048576).toFixed(1)} MB;` +
              ` Chromium's processes ${(residentKb(browser.process.pid) / 1024).toFixed(0)} MB in all (proportional set size)`);
  // Once more with the browser already running, as a visitor's is, and nothing cached.
  await browser.send('Page.reload', { ignoreCache: true });
  await sleep(200);
  await browser.waitFor('typeof Module !== "undefined" && Module.firstFrameMs > 0', 60000);
  const again = await browser.evaluate('Module.firstFrameMs');
  console.log(`reloaded in the running browser: navigation to the first frame ${again.toFixed(0)} ms`);
  console.log(`load average at the end: ${loadavg()[0].toFixed(1)}`);
} finally {
  await browser.close();
  server.close();
}
let raw = 0, gzip = 0;
for (const row of sizes()) {
  console.log(`${row.name}: ${row.raw} bytes, ${row.gzip} gzip`);
  if (row.name.endsWith('.wasm') || row.name.endsWith('.js')) {
    raw += row.raw;
    gzip += row.gzip;
  }
}
console.log(`wasm + js: ${raw} bytes, ${gzip} gzip`);
