// A headless Chromium driven through the DevTools protocol, with nothing but
// node's own modules (node --experimental-websocket), and a static file server
// for the page: what the browser tests and measurements share.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.png': 'image/png', '.css': 'text/css', '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};

// Serves folder on 127.0.0.1 at a free port, with no special headers (no
// cross-origin isolation), as any static host would. Resolves to { url, close }.
export function serveFolder(folder) {
  const server = createServer((request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (path.endsWith('/')) path += 'index.html';
    const file = join(folder, normalize(path));
    try {
      if (!file.startsWith(folder) || !statSync(file).isFile()) throw new Error('missing');
      response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
      response.end(readFileSync(file));
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() });
    });
  });
}

// Starts headless Chromium with software WebGL2 and audio allowed to start
// without a gesture unless gesture is true, and any further switches given.
// Resolves to a Browser.
export async function launchBrowser({ width = 800, height = 600, autoplay = true, switches = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'bounzer-chromium-'));
  const args = [
    '--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    `--window-size=${width},${height}`, '--remote-debugging-port=0', `--user-data-dir=${profile}`,
    '--no-first-run', '--no-default-browser-check', '--disable-extensions',
    // No network here: nothing of Chromium's own should try to reach out.
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  ];
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  args.push(...switches);
  args.push('about:blank');
  const chromium = spawn(process.env.CHROMIUM || 'chromium', args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const endpoint = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start')), 30000);
    chromium.stderr.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/DevTools listening on (ws:\/\/\S+)/);
      if (found) {
        clearTimeout(timer);
        resolve(found[1]);
      }
    });
    chromium.on('exit', () => reject(new Error('chromium ended: ' + text.slice(-500))));
  });
  const browser = new Browser(chromium, profile);
  await browser.connect(endpoint);
  return browser;
}

export class Browser {
  constructor(process, profile) {
    this.process = process;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.session = null;
  }

  connect(endpoint) {
    this.socket = new WebSocket(endpoint);
    this.socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.id && this.pending.has(message.id)) {
        const { resolve, reject } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(JSON.stringify(message.error)));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    };
    return new Promise((resolve, reject) => {
      this.socket.onopen = resolve;
      this.socket.onerror = () => reject(new Error('no DevTools connection'));
    });
  }

  // A protocol call on the browser, or on the page once one is open.
  send(method, params = {}, browserLevel = false) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (this.session && !browserLevel) message.sessionId = this.session;
    this.socket.send(JSON.stringify(message));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  on(method, handler) {
    this.listeners.push((message) => {
      if (message.method === method) handler(message.params);
    });
  }

  // Opens url in a fresh page and collects its console messages and errors.
  async open(url) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' }, true);
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true }, true);
    this.session = sessionId;
    this.console = [];
    this.on('Runtime.consoleAPICalled', (p) => {
      const text = p.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' ');
      this.console.push({ type: p.type, text });
    });
    this.on('Runtime.exceptionThrown', (p) => {
      this.console.push({ type: 'exception', text: p.exceptionDetails.exception?.description || p.exceptionDetails.text });
    });
    this.on('Log.entryAdded', (p) => {
      this.console.push({ type: p.entry.level === 'error' ? 'error' : 'log', text: p.entry.text + ' ' + (p.entry.url || '') });
    });
    await this.send('Runtime.enable');
    await this.send('Log.enable');
    await this.send('Page.enable');
    await this.send('Emulation.setFocusEmulationEnabled', { enabled: true });
    await this.send('Page.navigate', { url });
  }

  async evaluate(expression) {
    const result = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (result.exceptionDetails) throw new Error('page: ' + JSON.stringify(result.exceptionDetails).slice(0, 400));
    return result.result.value;
  }

  // Waits until expression is true in the page, polling; false on timeout.
  async waitFor(expression, timeoutMs = 30000) {
    const until = Date.now() + timeoutMs;
    while (Date.now() < until) {
      try {
        if (await this.evaluate(expression)) return true;
      } catch {
        // the page may be between documents
      }
      await sleep(100);
    }
    return false;
  }

  // A key press as a person makes it: down, then up after holdMs.
  async key(code, holdMs = 60) {
    await this.keyDown(code);
    await sleep(holdMs);
    await this.keyUp(code);
  }

  keyDown(code) {
    return this.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...keyInfo(code) });
  }

  keyUp(code) {
    return this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...keyInfo(code) });
  }

  async click(x, y) {
    await this.send('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
    await this.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
  }

  // The page as shown, as PNG bytes.
  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  async close() {
    try {
      await this.send('Browser.close', {}, true);
    } catch {
      // already gone
    }
    await new Promise((resolve) => {
      if (this.process.exitCode !== null) resolve();
      else {
        const timer = setTimeout(() => {
          this.process.kill('SIGKILL');
          resolve();
        }, 5000);
        this.process.on('exit', () => {
          clearTimeout(timer);
          resolve();
        });
      }
    });
    this.socket.close();
    // Chromium's helpers may still be writing into the profile for a moment after it ended.
    try {
      rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch {
      await sleep(2000);
      rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    }
  }
}

const keyCodes = {
  Enter: 13, Escape: 27, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40,
  Digit1: 49, Digit2: 50, Digit3: 51, Digit4: 52, KeyA: 65, KeyD: 68, KeyS: 83, KeyW: 87, KeyF: 70,
};

function keyInfo(code) {
  const keyCode = keyCodes[code];
  const key = code.startsWith('Key') ? code.slice(3).toLowerCase() : code.startsWith('Digit') ? code.slice(5) : code;
  return { code, key, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
