// The browser tests: the page of build/web in a real headless Chromium, served from
// 127.0.0.1, against the native tools.
//   node web_test.mjs frames|sound|live --bin DIR --web DIR --work DIR
// Exit 0 passed, 1 failed, 77 skipped (with the reason on standard output).
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {existsSync, mkdirSync, readFileSync, rmSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {Browser, serve} from './browser.mjs';
import {decodePng} from './png.mjs';

const kSkip = 77;
const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : undefined; };
const testCase = args[0], bin = option('--bin'), web = option('--web'), work = option('--work');

function skip(reason) {
  console.log(`SKIP: ${reason}`);
  process.exit(kSkip);
}
function onPath(program) {
  try { execFileSync('sh', ['-c', `command -v ${program}`], {stdio: 'ignore'}); return true; } catch { return false; }
}
if (typeof fetch !== 'function') skip('this node is too old (18 or newer is needed)');
if (!process.env.CHROMIUM && !onPath('chromium')) skip('chromium is not installed (scripts/install-deps installs it)');
if (!existsSync(join(web, 'index.html'))) {
  skip(onPath('emcc') ? `the page is not built in ${web} (make web; make test builds it)`
                      : 'emscripten is not installed, so the page is not built (scripts/install-deps installs it)');
}

const failures = [];
const check = (ok, message) => { if (!ok) failures.push(message); return ok; };
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// About ten DemoTimes over all eight segments (ends 20000, 40940, 66000, 82000, 113000,
// 128120, 179200, 300000), among them the first frame, scene changes and the credits.
const kFrameTimes = [-300, 9000, 30000, 52000, 75000, 98000, 121000, 150000, 178000, 186000, 192500];

async function frames(browser, url) {
  // Values the modes do not take: one clear line in the page, nothing rendered.
  for (const query of ['?at=abc', '?at=12.5', '?at=-301', '?audio=0', '?audio=x']) {
    await browser.goto(url + query);
    await browser.waitFor("window.hollowtide && ['done', 'failed'].includes(hollowtide.state)");
    const text = await browser.eval("document.getElementById('result').textContent");
    check(await browser.eval('hollowtide.state') === 'failed' && /^error: \?(at|audio)= takes/.test(text),
          `${query}: the page said "${text}"`);
  }
  rmSync(join(work, 'frames'), {recursive: true, force: true});
  mkdirSync(join(work, 'frames'), {recursive: true});
  execFileSync(join(bin, 'demo-capture'), ['--quiet', '--frames', join(work, 'frames'),
               ...kFrameTimes.flatMap((t) => ['--at', String(t)])]);
  for (const t of kFrameTimes) {
    const native = decodePng(readFileSync(join(work, 'frames', `at_${t}.png`)));
    await browser.goto(`${url}?at=${t}`);
    await browser.waitFor("window.hollowtide && ['done', 'failed'].includes(hollowtide.state)", 120000);
    const state = await browser.eval('hollowtide.state');
    if (!check(state === 'done', `?at=${t}: the page ended ${state}: ${await browser.eval('hollowtide.errors.join("; ")')}`)) continue;
    // The canvas as the page shows it, and the PNG data URL it offers.
    const page = Buffer.from(await browser.eval(
        'btoa(Array.from(hollowtide.frameRgb, (b) => String.fromCharCode(b)).join(""))'), 'base64');
    const dataUrl = await browser.eval('hollowtide.frameDataUrl');
    const fromUrl = decodePng(Buffer.from(dataUrl.replace(/^data:image\/png;base64,/, ''), 'base64'));
    check(sha256(fromUrl.rgb) === sha256(page), `?at=${t}: the data URL differs from the canvas`);
    check(await browser.eval('hollowtide.frameDigest') === sha256(page), `?at=${t}: the digest is not the canvas's`);
    let differing = 0, first = -1;
    for (let i = 0; i < page.length; i += 3) {
      if (page[i] !== native.rgb[i] || page[i + 1] !== native.rgb[i + 1] || page[i + 2] !== native.rgb[i + 2]) {
        if (first < 0) first = i / 3;
        ++differing;
      }
    }
    check(differing === 0, `?at=${t}: ${differing} pixels differ from demo-capture's, the first at ` +
                           `x ${first % 640}, y ${Math.floor(first / 640)}`);
    console.log(`?at=${t}: ${differing} pixels differ`);
  }
}

async function sound(browser, url) {
  const wav = join(work, 'first30.wav');
  execFileSync(join(bin, 'demo-capture'), ['--quiet', '--audio', wav, '--to', '29700']);
  const file = readFileSync(wav);
  const at = file.indexOf('data', 12, 'latin1');
  const native = file.subarray(at + 8, at + 8 + file.readUInt32LE(at + 4));
  check(native.length === 30 * 44100 * 4, `demo-capture wrote ${native.length} bytes of sound, not 30 s`);
  await browser.goto(`${url}?audio=30`);
  await browser.waitFor("window.hollowtide && ['done', 'failed'].includes(hollowtide.state)", 120000);
  const digest = await browser.eval('hollowtide.audioDigest');
  if (!check(digest === sha256(native), 'the first 30 s of sound differ from demo-capture --audio')) {
    const page = Buffer.from(await browser.eval(
        'btoa(Array.from(new Uint8Array(hollowtide.samples.buffer), (b) => String.fromCharCode(b)).join(""))'), 'base64');
    let i = 0;
    while (i < page.length && page[i] === native[i]) ++i;
    failures.push(`page ${page.length} bytes, native ${native.length}; first difference at stream frame ${Math.floor(i / 4)}`);
  }
  const sounding = await browser.eval('hollowtide.samples.some((v) => v !== 0)');
  check(sounding, 'the page rendered silence');
}

async function live(browser, url) {
  await browser.goto(url);
  await browser.waitFor("window.hollowtide && hollowtide.state === 'title'");
  const canvasDigest = () => browser.eval(
      "crypto.subtle.digest('SHA-256', document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480).data)" +
      ".then((d) => Array.from(new Uint8Array(d)).join(','))");
  for (const round of [1, 2]) {  // the second round starts the show again after Escape
    const how = round === 1 ? 'Enter' : 'the start control';
    if (round === 1) await browser.key('Enter', 'Enter', 13);
    else await browser.eval("document.getElementById('start').click()");
    await browser.waitFor("hollowtide.state === 'running' && hollowtide.framesPresented > 0", 10000);
    check(await browser.eval("document.getElementById('title').hidden"), `${how}: the title stays over the show`);
    const before = await canvasDigest(), framesBefore = await browser.eval('hollowtide.framesPresented');
    await sleep(3000);
    const after = await canvasDigest(), framesAfter = await browser.eval('hollowtide.framesPresented');
    check(before !== after, `${how}: the canvas did not change over 3 s`);
    check(framesAfter - framesBefore > 30, `${how}: only ${framesAfter - framesBefore} frames presented in 3 s`);
    const s = await browser.eval('hollowtide.sound');
    check(s.context === 'running', `${how}: the audio context is ${s.context}`);
    check(s.frames > 2 * 44100, `${how}: the worklet played only ${s.frames} frames in about 3 s`);
    check(s.soundingFrames > 44100 && s.peak > 1000, `${how}: the sound is silent (${s.soundingFrames} frames, peak ${s.peak})`);
    if (round === 1) {
      // A frame that takes 1.5 s (the page's thread busy): the worklet plays on meanwhile.
      const heardBefore = s.frames, soundingBefore = s.soundingFrames;
      await browser.eval('(() => { const t = performance.now(); while (performance.now() - t < 1500); })()');
      await sleep(300);
      const heard = await browser.eval('hollowtide.sound');
      check(heard.frames - heardBefore > 1.5 * 44100, `a busy page stalled the sound: ${heard.frames - heardBefore} frames in 1.8 s`);
      check(heard.soundingFrames - soundingBefore > 44100, 'the sound fell silent while the page was busy');
    }
    console.log(`${how}: first frame ${(await browser.eval('hollowtide.startupMs')).toFixed(1)} ms after the start, ` +
                `${framesAfter - framesBefore} frames in 3 s, ${s.soundingFrames} sounding frames, peak ${s.peak}`);
    if (round === 2) {
      // F takes the page full screen; there Escape only leaves full screen.
      await browser.key('f', 'KeyF', 70);
      await browser.waitFor('!!document.fullscreenElement', 5000);
      await browser.key('Escape', 'Escape', 27);
      await browser.waitFor('!document.fullscreenElement', 5000);
      await sleep(200);
      check(await browser.eval('hollowtide.state') === 'running', 'Escape in full screen stopped the show');
    }
    await browser.key('Escape', 'Escape', 27);
    await browser.waitFor("hollowtide.state === 'stopped'", 5000);
    const stoppedFrames = await browser.eval('hollowtide.framesPresented');
    const stoppedSound = (await browser.eval('hollowtide.sound')).frames;
    await sleep(500);
    check(await browser.eval('hollowtide.framesPresented') === stoppedFrames, `${how}: pictures go on after Escape`);
    check((await browser.eval('hollowtide.sound')).frames === stoppedSound, `${how}: sound goes on after Escape`);
    check(!(await browser.eval("document.getElementById('title').hidden")) &&
          await browser.eval("document.getElementById('start').textContent") === 'Start again',
          `${how}: after Escape the page does not offer to start again`);
  }
  const bad = browser.console.filter((m) => ['error', 'exception', 'assert'].includes(m.type));
  check(bad.length === 0, `console errors: ${bad.map((m) => m.text).join(' | ')}`);
}

const cases = {frames, sound, live};
if (!cases[testCase]) {
  console.log(`usage: web_test.mjs ${Object.keys(cases).join('|')} --bin DIR --web DIR --work DIR`);
  process.exit(2);
}
mkdirSync(work, {recursive: true});
const server = await serve(join(here, '..', '..', 'scripts', 'serve-web'), web);
const browser = await Browser.launch();
try {
  await cases[testCase](browser, server.url);
} catch (e) {
  failures.push(String(e && e.stack || e));
} finally {
  browser.close();
  server.stop();
}
for (const f of failures) console.log(`FAIL: ${f}`);
process.exit(failures.length ? 1 : 0);
