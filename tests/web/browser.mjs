// A headless Chromium driven over the DevTools protocol, and the page served from 127.0.0.1
// by scripts/serve-web. The protocol's WebSocket is spoken by a small client of our own over
// node's sockets, so any node from 18 on runs it without packages or flags.
import {spawn} from 'node:child_process';
import {randomBytes} from 'node:crypto';
import {mkdtempSync, rmSync} from 'node:fs';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

// Started processes, each the leader of its own process group: Debian's `chromium` is a
// script that starts the browser, which starts more processes, so the whole group goes.
const groups = new Set();
function stopGroup(child) {
  if (!groups.delete(child.pid)) return;
  try { process.kill(-child.pid, 'SIGKILL'); } catch {}
}
const profiles = new Set();  // browser profile folders, removed when the test ends
process.on('exit', () => {
  for (const pid of groups) { try { process.kill(-pid, 'SIGKILL'); } catch {} }
  for (const dir of profiles) rmSync(dir, {recursive: true, force: true, maxRetries: 5});
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(1));

// Starts a process and resolves with the first line of its output matching `pattern`.
function startAndWait(command, args, stream, pattern, what) {
  const child = spawn(command, args, {stdio: ['ignore', 'pipe', 'pipe'], detached: true});
  groups.add(child.pid);
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${what} did not start: ${text.slice(-500)}`)), 30000);
    child[stream].on('data', (d) => {
      text += d;
      const m = text.match(pattern);
      if (m) { clearTimeout(timer); resolve({child, match: m}); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`${what} ended (${code}): ${text.slice(-500)}`)); });
  });
}

// A WebSocket client for one local connection: text messages, fragments, ping, close.
class LocalWebSocket {
  constructor(url) {
    const u = new URL(url);
    this.buffer = Buffer.alloc(0);
    this.fragments = [];
    this.open = false;
    this.socket = connect(Number(u.port), u.hostname, () => {
      this.socket.write(`GET ${u.pathname}${u.search} HTTP/1.1\r\nHost: ${u.host}\r\nUpgrade: websocket\r\n` +
                        `Connection: Upgrade\r\nSec-WebSocket-Key: ${randomBytes(16).toString('base64')}\r\n` +
                        'Sec-WebSocket-Version: 13\r\n\r\n');
    });
    this.socket.on('data', (d) => this.receive(d));
    this.socket.on('error', (e) => this.onerror && this.onerror(e));
  }

  receive(data) {
    this.buffer = Buffer.concat([this.buffer, data]);
    if (!this.open) {
      const end = this.buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      if (!/^HTTP\/1\.1 101/.test(this.buffer.toString('latin1', 0, end))) {
        this.onerror && this.onerror(new Error('the WebSocket handshake failed'));
        return;
      }
      this.buffer = this.buffer.subarray(end + 4);
      this.open = true;
      this.onopen && this.onopen();
    }
    // Frames from the server are never masked.
    while (this.buffer.length >= 2) {
      const first = this.buffer[0];
      let length = this.buffer[1] & 127, at = 2;
      if (length === 126) {
        if (this.buffer.length < 4) return;
        length = this.buffer.readUInt16BE(2);
        at = 4;
      } else if (length === 127) {
        if (this.buffer.length < 10) return;
        length = Number(this.buffer.readBigUInt64BE(2));
        at = 10;
      }
      if (this.buffer.length < at + length) return;
      const payload = this.buffer.subarray(at, at + length);
      this.buffer = this.buffer.subarray(at + length);
      const opcode = first & 15;
      if (opcode === 0 || opcode === 1) {
        this.fragments.push(payload);
        if (first & 128) {
          const text = Buffer.concat(this.fragments).toString('utf8');
          this.fragments = [];
          this.onmessage && this.onmessage({data: text});
        }
      } else if (opcode === 9) {
        this.frame(10, payload);
      } else if (opcode === 8) {
        this.socket.end();
      }
    }
  }

  // Frames from the client are masked.
  frame(opcode, payload) {
    const length = payload.length, mask = randomBytes(4);
    let head;
    if (length < 126) {
      head = Buffer.from([128 | opcode, 128 | length]);
    } else if (length < 65536) {
      head = Buffer.from([128 | opcode, 128 | 126, length >> 8, length & 255]);
    } else {
      head = Buffer.alloc(10);
      head[0] = 128 | opcode;
      head[1] = 128 | 127;
      head.writeBigUInt64BE(BigInt(length), 2);
    }
    const body = Buffer.from(payload);
    for (let i = 0; i < length; ++i) body[i] ^= mask[i & 3];
    this.socket.write(Buffer.concat([head, mask, body]));
  }

  send(text) { this.frame(1, Buffer.from(text, 'utf8')); }
  close() { this.socket.destroy(); }
}

export async function serve(serveScript, dir) {
  const {child, match} = await startAndWait('python3', [serveScript, '--port', '0', dir], 'stdout',
                                            /http:\/\/127\.0\.0\.1:\d+\//, 'serve-web');
  return {url: match[0], stop: () => stopGroup(child)};
}

export class Browser {
  static async launch({width = 640, height = 480} = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'hollowtide-chromium-'));
    profiles.add(profile);
    const args = ['--headless', '--remote-debugging-port=0', '--autoplay-policy=no-user-gesture-required',
                  '--disable-gpu', '--disable-background-networking', '--disable-component-update',
                  '--disable-sync', '--no-first-run', '--no-default-browser-check', '--mute-audio',
                  `--window-size=${width},${height}`, `--user-data-dir=${profile}`, 'about:blank'];
    // The sandbox needs an unprivileged user; as root (CI containers) it cannot run.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const {child, match} = await startAndWait(process.env.CHROMIUM || 'chromium', args, 'stderr',
                                              /DevTools listening on (ws:\/\/\S+)/, 'chromium');
    const version = await (await fetch(match[1].replace(/^ws:\/\/([^/]+).*/, 'http://$1/json/list'))).json();
    const page = version.find((t) => t.type === 'page');
    const b = new Browser(child, profile);
    await b.connect(page.webSocketDebuggerUrl);
    return b;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.console = [];  // {type, text} of every console call and exception
    this.listeners = [];
  }

  connect(url) {
    this.ws = new LocalWebSocket(url);
    this.ws.onmessage = (e) => {
      const m = JSON.parse(e.data);
      if (m.id && this.pending.has(m.id)) {
        const {resolve, reject} = this.pending.get(m.id);
        this.pending.delete(m.id);
        if (m.error) reject(new Error(m.error.message)); else resolve(m.result);
      } else if (m.method === 'Runtime.consoleAPICalled') {
        this.console.push({type: m.params.type, text: m.params.args.map((a) => a.value ?? a.description).join(' ')});
      } else if (m.method === 'Runtime.exceptionThrown') {
        const d = m.params.exceptionDetails;
        this.console.push({type: 'exception', text: d.exception?.description || d.text});
      } else if (m.method === 'Log.entryAdded') {
        this.console.push({type: m.params.entry.level, text: m.params.entry.text});
      }
    };
    return new Promise((resolve, reject) => {
      this.ws.onopen = async () => {
        for (const domain of ['Page', 'Runtime', 'Log']) await this.send(`${domain}.enable`);
        resolve();
      };
      this.ws.onerror = () => reject(new Error('cannot connect to chromium'));
    });
  }

  send(method, params = {}) {
    const id = this.nextId++;
    this.ws.send(JSON.stringify({id, method, params}));
    return new Promise((resolve, reject) => this.pending.set(id, {resolve, reject}));
  }

  async goto(url) {
    this.console = [];
    await this.send('Page.navigate', {url});
  }

  // The value of a page expression (awaited when it is a promise).
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true});
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  async waitFor(expression, timeoutMs = 60000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      let value;
      try { value = await this.eval(expression); } catch { value = undefined; }
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async key(key, code, keyCode) {
    for (const type of ['keyDown', 'keyUp']) {
      await this.send('Input.dispatchKeyEvent', {type, key, code, windowsVirtualKeyCode: keyCode,
                                                 nativeVirtualKeyCode: keyCode, text: type === 'keyDown' && key.length === 1 ? key : undefined});
    }
  }

  async screenshot() {
    return Buffer.from((await this.send('Page.captureScreenshot', {format: 'png'})).data, 'base64');
  }

  close() {
    try { this.ws.close(); } catch {}
    stopGroup(this.child);
  }
}
