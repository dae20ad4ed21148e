// The page as an app that plays without the network, in headless Chromium: it names its manifest (a name,
// the game's icon, standalone); a first visit online keeps its files; with the server gone and the network
// off the page starts again and a local game begins, and a room says it needs the network; a second build
// served at the same address then replaces the first whole: every visit runs one build's files, the newer
// from the visit after it was found.
//   node --experimental-websocket offline_test.mjs WEB_DIR WORK_DIR
// WORK_DIR gets two copies of the built page, one and two, each marked with its number in its page and its
// script and given its own offline worker by BUILD_OFFLINE (src/web/build_offline.cmake, run by cmake).
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { launchBrowser } from './browser.mjs';

const [webDir, workDir, buildOffline] = process.argv.slice(2);
const MenuPlay = 1;
let failed = 0, passed = 0;

function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ' (' + detail + ')' : ''}`);
  if (ok) ++passed;
  else ++failed;
}

// Build `mark`: the page as built, its page and script saying which build they are, its worker made anew.
function makeBuild(mark) {
  const dir = join(workDir, `build${mark}`);
  cpSync(webDir, dir, { recursive: true });
  const html = join(dir, 'index.html');
  writeFileSync(html, readFileSync(html, 'utf8').replace('<head>', `<head>\n<meta name="build" content="${mark}">`));
  appendFileSync(join(dir, 'index.js'), `\nModule.build = '${mark}';\n`);
  execFileSync('cmake', [`-DWEB_DIR=${dir}`, '-P', buildOffline]);
  return dir;
}

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// Folder served on 127.0.0.1 at port (0: one the kernel picks), until stop(), which ends every connection:
// the server gone, as when the network is.
function serve(folder, port = 0) {
  const server = createServer((request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (path.endsWith('/')) path += 'index.html';
    try {
      const body = readFileSync(join(folder, normalize(path)));
      response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      stop: () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      }),
    }));
  });
}

async function load(browser, url) {
  await browser.evaluate('window.leftPage = true');
  await browser.send('Page.navigate', { url });
  await browser.waitFor('window.leftPage === undefined', 15000);
  const ready = await browser.waitFor('typeof Module !== "undefined" && Module.calledRun === true && Module._webProbe(6) === 1', 30000);
  const builds = await browser.evaluate(`[document.querySelector('meta[name=build]')?.content, Module.build]`);
  // A person stays a while: long enough for the page to look for a newer build and keep it.
  const looked = await browser.waitFor(`Module.offlineLooked === true && navigator.serviceWorker.getRegistration()
    .then((r) => r !== undefined && r.installing === null)`, 30000);
  return { ready, looked, page: builds[0], script: builds[1] };
}

const keptCaches = (browser) => browser.evaluate(`caches.keys().then((names) => names.filter((n) => n.startsWith('bounzer-')))`);

async function run() {
  const one = makeBuild('1');
  const two = makeBuild('2');
  const server = await serve(one);
  const browser = await launchBrowser({ autoplay: true });
  try {
    await browser.open('about:blank');
    let seen = await load(browser, server.url);
    check('the first visit plays build one', seen.ready && seen.page === '1' && seen.script === '1', JSON.stringify(seen));
    const manifest = await browser.evaluate(`fetch(document.querySelector('link[rel=manifest]').href).then((r) => r.json())`);
    const icon = manifest.icons?.[0];
    const iconServed = icon && await browser.evaluate(`fetch('${icon.src}').then((r) => r.ok && r.headers.get('content-type'))`);
    check('the page names its manifest: the name, the game\'s icon, standalone',
          manifest.name === 'Bounzer' && manifest.display === 'standalone' && iconServed === 'image/svg+xml' &&
          readFileSync(join(one, icon.src), 'utf8').includes('<svg'), JSON.stringify(manifest));
    check('the page\'s files are kept once it is controlled',
          await browser.waitFor('navigator.serviceWorker.controller !== null', 20000) &&
          (await keptCaches(browser)).length === 1);

    // No network: the server is gone and the browser says it is offline.
    await server.stop();
    await browser.send('Network.enable');
    await browser.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    seen = await load(browser, server.url);
    check('with the network off the page starts again', seen.ready && seen.page === '1' && seen.script === '1', JSON.stringify(seen));
    await browser.key('Enter');
    check('and a local game begins', await browser.waitFor(`Module._webProbe(0) === ${MenuPlay}`, 10000));
    await load(browser, `${server.url}?join=${encodeURIComponent('ws://127.0.0.1:9/SOMEROOM00')}`);
    const notice = await browser.evaluate(`(() => { const at = Module._webRoomStatus(); let s = '';
      for (let i = at; HEAPU8[i]; ++i) s += String.fromCharCode(HEAPU8[i]); return s.split(' notice=')[1]; })()`);
    check('a room says it needs the network', notice.startsWith('NO NETWORK: A ROOM NEEDS ONE|'), notice);

    // A second build at the same address.
    await browser.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    // The same address (an origin is its port too) with the second build.
    const again = await serve(two, Number(new URL(server.url).port));
    const visits = [];
    for (let i = 0; i < 4; ++i) visits.push(await load(browser, again.url));
    const whole = visits.every((v) => v.ready && v.page === v.script);
    const firstTwo = visits.findIndex((v) => v.page === '2');
    check('every visit runs one build\'s files, never a mix', whole, JSON.stringify(visits));
    check('build two replaces build one at the visit after it was found, and stays',
          firstTwo >= 0 && firstTwo <= 2 && visits.slice(firstTwo).every((v) => v.page === '2'), JSON.stringify(visits));
    // The build before stays kept for a page that was loading when the newer took over, and no older one.
    const kept = await keptCaches(browser);
    const keptScripts = await browser.evaluate(`Promise.all(${JSON.stringify(kept)}.map((name) =>
      caches.open(name).then((c) => c.match('index.js')).then((r) => r.text().then((t) => t.slice(-20)))))`);
    check('build two\'s files are kept, and at most build one\'s beside them',
          kept.length <= 2 && keptScripts.some((t) => t.includes("Module.build = '2'")), JSON.stringify(kept));
    await again.stop();
    const errors = browser.console.filter((m) => m.type === 'exception' || m.type === 'assert');
    check('no exception in the page', errors.length === 0, errors.map((m) => m.text).join(' | ').slice(0, 300));
  } finally {
    await browser.close();
  }
}

const watchdog = setTimeout(() => {
  console.log('FAIL the test did not end within three minutes');
  process.exit(1);
}, 180000);
await run().catch((error) => check('the run itself', false, String(error && error.stack || error)));
clearTimeout(watchdog);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
