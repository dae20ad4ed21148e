// What the browser tests share besides the browser itself: one line a check and their tally, waiting on a
// condition with a limit, the programs a test starts and how they are stopped, and the end of a run.
import { spawn } from 'node:child_process';

import { sleep } from './browser.mjs';

let failed = 0, passed = 0;
// What the watchdog ends if a run hangs: a test adds each process it starts.
export const children = [];

// Prints one line for the check, "ok" or "FAIL", with the detail that tells what was seen.
export function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ' (' + detail + ')' : ''}`);
  if (ok) ++passed;
  else ++failed;
}

// Resolves to true once condition() (which may be async) holds, to false after timeoutMs without.
export async function until(condition, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return true;
    if (Date.now() > end) return false;
    await sleep(50);
  }
}

// Resolves once child has ended: asked by signal, killed after ten seconds more.
export function stopProcess(child, signal = 'SIGTERM') {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
    child.on('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill(signal);
  });
}

// Runs part, counting an error it throws as a failed check called name; resolves to what part gave.
export async function guarded(name, part) {
  try {
    return await part();
  } catch (error) {
    check(name, false, String(error && error.stack || error));
    return null;
  }
}

// Runs the test's run(), cut off after limitMs (saying it did not end within words, the children
// killed), then prints the tally and ends the process, with status 1 where a check failed.
export async function runAndEnd(run, limitMs = 0, words = '') {
  const watchdog = limitMs ? setTimeout(() => {
    console.log(`FAIL the test did not end within ${words}`);
    for (const child of children) child.kill('SIGKILL');
    process.exit(1);
  }, limitMs) : null;
  await guarded('the run itself', run);
  clearTimeout(watchdog);
  finish();
}

// Prints the tally and ends the process, with status 1 where a check failed.
export function finish() {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// Starts a program (a relay, a capture site), its output kept line by line; resolves once a line matches
// pattern, and fails if it ends or says nothing like it within a minute.
export function startProgram(program, args, pattern, name) {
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

// In the page: cString(at), and roomStatus(), the page's room status as a record with its notice.
export const roomPageHelpers = `
  window.cString = (at) => { let s = ''; for (let i = at; HEAPU8[i]; ++i) s += String.fromCharCode(HEAPU8[i]); return s; };
  window.roomStatus = () => {
    const [fields, notice] = cString(Module._webRoomStatus()).split(' notice=');
    const status = Object.fromEntries(fields.split(' ').map((f) => [f.slice(0, f.indexOf('=')), f.slice(f.indexOf('=') + 1)]));
    status.notice = notice;
    return status;
  };
  true`;
