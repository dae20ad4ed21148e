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
const menuSeconds = 15, playSeconds = 30;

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
const browser = await launchBrowser({ width: 1000, height: 640, autoplay: true });
try {
  await browser.open(server.url);
  await browser.waitFor('typeof Module !== "undefined" && Module.firstFrameMs > 0', 60000);
  const ready = await browser.evaluate(`(() => { const n = performance.getEntriesByType('navigation')[0];
    return { domContentLoaded: n.domContentLoadedEventEnd, firstFrame: Module.firstFrameMs }; })()`);
  console.log(`load average at the start: ${loadavg()[0].toFixed(1)}`);
  console.log(`navigation to DOMContentLoaded: ${ready.domContentLoaded.toFixed(0)} ms, to the first frame: ${ready.firstFrame.toFixed(0)} ms`);

  await sleep(menuSeconds * 1000); // the intro
  await browser.key('Enter'); // into play
  await sleep(playSeconds * 1000);
  if (shotPath) writeFileSync(shotPath, await browser.screenshot());
  await browser.key('Enter'); // the main menu
  await sleep(5000);
  console.log(`menus and intro: ${await frameTimes(browser, 0)}`);
  console.log(`play: ${await frameTimes(browser, 1)}`);
  const sound = await browser.evaluate('Object.assign({}, Module.audioStats)');
  console.log(`sound: ${sound.kind}, ${(sound.played / 44100).toFixed(1)} s played, ${sound.underruns} gaps,` +
              ` lead now ${sound.ahead} frames (${(sound.ahead / 44.1).toFixed(0)} ms)`);
  const metrics = Object.fromEntries((await browser.send('Performance.enable').then(() => browser.send('Performance.getMetrics')))
    .metrics.map((m) => [m.name, m.value]));
  const wasmHeap = await browser.evaluate('HEAP8.length');
  console.log(`memory: wasm heap ${(wasmHeap / 1048576).toFixed(1)} MB, JS heap used ${(metrics.JSHeapUsedSize / 1048576).toFixed(1)} MB` +
              ` of ${(metrics.JSHeapTotalSize / 1048576).toFixed(1)} MB`);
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
