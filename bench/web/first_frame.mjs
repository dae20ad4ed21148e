// The page's first frame against a bare WebGL2 page (bare.html: the same
// canvas, one clear), side by side from one server in headless Chromium with
// software WebGL2 at 800x600: navigation to the first presented frame (the
// frame callback after the first picture was drawn), in a freshly started
// browser and in a running one with a new tab, the two pages interleaved,
// RUNS times each (15 unless given). Prints the medians and their ratios.
//   node --experimental-websocket bench/web/first_frame.mjs WEB_DIR [RUNS]
import { copyFileSync, mkdtempSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveFolder } from '../../tests/web/browser.mjs';

const webDir = resolve(process.argv[2]);
const runs = Number(process.argv[3] || 15);
const here = dirname(fileURLToPath(import.meta.url));

// One folder: the page's files and the bare page beside them.
const folder = mkdtempSync(join(tmpdir(), 'bounzer-first-frame-'));
for (const name of readdirSync(webDir)) symlinkSync(join(webDir, name), join(folder, name));
copyFileSync(join(here, 'bare.html'), join(folder, 'bare.html'));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// Opens url in a new tab of browser and resolves to its navigation-to-first-shown-frame in ms.
async function firstShown(browser, url) {
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' }, true);
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true }, true);
  browser.session = sessionId;
  await browser.send('Emulation.setDeviceMetricsOverride', { width: 800, height: 600, deviceScaleFactor: 1, mobile: false });
  await browser.send('Page.navigate', { url });
  const shown = await browser.waitFor('typeof Module !== "undefined" && Module.firstShownMs > 0', 60000);
  const ms = shown ? await browser.evaluate('Module.firstShownMs') : NaN;
  await browser.send('Target.closeTarget', { targetId }, true);
  browser.session = null;
  return ms;
}

const server = await serveFolder(folder);
const pages = { game: server.url, bare: `${server.url}bare.html` };
const times = { fresh: { game: [], bare: [] }, warm: { game: [], bare: [] } };
try {
  console.log(`load average at the start: ${loadavg()[0].toFixed(1)}`);
  for (let i = 0; i < runs; ++i)
    for (const page of i % 2 ? ['bare', 'game'] : ['game', 'bare']) {
      const browser = await launchBrowser({ autoplay: true });
      try {
        times.fresh[page].push(await firstShown(browser, pages[page]));
      } finally {
        await browser.close();
      }
    }
  const browser = await launchBrowser({ autoplay: true });
  try {
    await firstShown(browser, pages.bare); // the browser's own first start is no tab's
    for (let i = 0; i < runs; ++i)
      for (const page of i % 2 ? ['bare', 'game'] : ['game', 'bare']) times.warm[page].push(await firstShown(browser, pages[page]));
  } finally {
    await browser.close();
  }
  for (const kind of ['fresh', 'warm']) {
    const game = median(times[kind].game), bare = median(times[kind].bare);
    console.log(`${kind === 'fresh' ? 'fresh browser' : 'running browser, new tab'}: game ${game.toFixed(0)} ms,` +
                ` bare ${bare.toFixed(0)} ms, ratio ${(game / bare).toFixed(2)}` +
                ` (game ${times[kind].game.map((t) => t.toFixed(0)).join(' ')}; bare ${times[kind].bare.map((t) => t.toFixed(0)).join(' ')})`);
  }
  console.log(`load average at the end: ${loadavg()[0].toFixed(1)}`);
} finally {
  server.close();
  rmSync(folder, { recursive: true, force: true });
}
