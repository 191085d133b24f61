// The page's controller: the title and its start control, one frame of the show per
// animation frame, full screen on request, and the still (?at=MS), sound (?audio=SECONDS)
// and bench (?bench) modes. What it sees is kept in window.hollowtide for tests and for
// anyone curious; the modes also write their results into the document.
(function () {
  const params = new URLSearchParams(location.search);
  const page = window.hollowtide = {
    mode: params.has('at') ? 'still' : params.has('audio') ? 'audio' : params.has('bench') ? 'bench' : 'live',
    state: 'loading',  // loading, title, starting, running, stopped, done, failed
    errors: [],
    framesPresented: 0,
    startupMs: null,
    sound: {context: 'none', frames: 0, soundingFrames: 0, peak: 0},
  };
  const $ = (id) => document.getElementById(id);
  const setState = (state) => { page.state = state; document.body.dataset.state = state; };
  const soundBytes = Uint8Array.from(atob(HollowtideSoundWasm), (c) => c.charCodeAt(0));
  const wasm = fetch('hollowtide.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));

  function fail(message) {
    page.errors.push(message);
    $('result').textContent = 'error: ' + message;
    setState('failed');
  }
  window.addEventListener('error', (e) => page.errors.push(String(e.message)));

  // A fresh instance of the page program: a new show with its own heap, as a new process.
  async function newProgram(extra) {
    const module = await wasm;
    const printed = [];
    const program = await HollowtideProgram(Object.assign({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance));
        return {};
      },
      print: (line) => printed.push(line),
      printErr: (line) => console.warn(line),
    }, extra));
    program.printed = printed;
    return program;
  }

  async function sha256(bytes) {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // ---- the live show ----
  // What needs no gesture is made ready while the title shows: the audio context with the
  // worklet's processor (it may only start on the viewer's gesture), the worklet's compiled
  // program, and the page program's start-up run once in an instance of its own, so that
  // the browser has its optimised code at hand when the viewer starts the show.
  let audio = null, node = null, program = null, startedAt = 0;
  const soundModule = WebAssembly.compile(soundBytes);

  async function prepareSound() {
    try {
      audio = new AudioContext({sampleRate: 44100, latencyHint: 'playback'});
      const source = '(' + HollowtideSoundProcessor.toString() + ')(true);';
      const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
      await audio.audioWorklet.addModule(url);
      URL.revokeObjectURL(url);
    } catch (e) {
      console.warn('hollowtide: no sound: ' + e);
      audio = null;
    }
  }

  async function warmUp() {
    const w = await newProgram({});
    w._webBuildModuleImage();
    w._webRenderAt(-300);
    if (w.closeWindow) w.closeWindow();
  }

  // The worklet node for one run of the show, fed with the worklet's program; null without sound.
  async function openSound() {
    if (!audio) return null;
    try {
      const resumed = audio.state === 'running' ? null : audio.resume();
      node = new AudioWorkletNode(audio, 'hollowtide-sound',
                                  {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
      node.port.onmessage = (e) => { if (e.data.type === 'level') Object.assign(page.sound, e.data); };
      node.connect(audio.destination);
      node.port.postMessage({type: 'wasm', code: await soundModule});
      if (resumed) await resumed;
      page.sound.context = audio.state;
      return node.port;
    } catch (e) {
      // Without sound the pictures still run.
      console.warn('hollowtide: no sound: ' + e);
      node = null;
      return null;
    }
  }

  async function start() {
    if (page.state !== 'title' && page.state !== 'stopped') return;
    startedAt = performance.now();
    setState('starting');
    page.framesPresented = 0;
    page.startupMs = null;
    Object.assign(page.sound, {frames: 0, soundingFrames: 0, peak: 0});
    $('title').hidden = true;
    const port = await openSound();
    program = await newProgram({soundPort: port});
    if (!program._webStartShow()) {
      fail('the display could not be set up');
      return;
    }
    setState('running');
    requestAnimationFrame(frame);
  }

  function frame() {
    const more = program._webFrame();
    if (program._webPresentFrame()) {
      if (++page.framesPresented === 1) page.startupMs = performance.now() - startedAt;
    }
    if (more) {
      requestAnimationFrame(frame);
    } else {
      stopped();
    }
  }

  function stopped() {
    if (program.closeWindow) program.closeWindow();
    program = null;
    if (node) node.disconnect();
    node = null;
    if (audio) audio.suspend().then(() => { page.sound.context = audio.state; });
    $('start').textContent = 'Start again';
    $('title').hidden = false;
    $('start').focus();
    setState('stopped');
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch((e) => console.warn('hollowtide: ' + e));
  }

  function live() {
    $('start').addEventListener('click', start);
    $('fullscreen').addEventListener('click', toggleFullScreen);
    window.addEventListener('keydown', (e) => {
      if (e.repeat) return;
      if (e.key === 'f' || e.key === 'F') {
        toggleFullScreen();
      } else if ((e.key === 'Enter' || e.key === ' ') && !$('title').hidden) {
        e.preventDefault();
        start();
      }
    });
    Promise.all([wasm.then(warmUp), prepareSound()]).then(
        () => { setState('title'); $('start').disabled = false; $('start').focus(); },
        (e) => fail('the program could not be loaded: ' + e));
  }

  // ---- the modes for tests and stills ----
  async function still(ms) {
    const p = await newProgram({});
    if (!p._webRenderAt(ms) || !p._webPresentFrame()) return fail('the show could not start');
    const canvas = $('canvas');
    const rgba = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
    const rgb = new Uint8Array(640 * 480 * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
    }
    page.frameRgb = rgb;
    page.frameDigest = await sha256(rgb);
    page.frameDataUrl = canvas.toDataURL('image/png');
    $('result').textContent = 'frame ' + ms + ' sha256 ' + page.frameDigest;
    setState('done');
  }

  // The first `seconds` of what the worklet plays: the same program, the same 128-frame
  // quanta, started as the live page starts it.
  async function sound(seconds) {
    const p = await newProgram({});
    const image = p._webBuildModuleImage();
    if (!image) return fail('no memory for the module image');
    const s = await HollowtideSoundProcessor(false)(soundBytes);
    new Uint8Array(s.memory.buffer, s.soundImage(), s.soundImageBytes())
        .set(p.HEAPU8.subarray(image, image + p._webModuleImageBytes()));
    if (!s.soundInit()) return fail('the sound program could not start');
    s.soundStart(0);
    const frames = Math.round(seconds * 44100);
    const samples = new Int16Array(2 * frames);
    for (let done = 0; done < frames;) {
      const n = Math.min(128, frames - done);
      samples.set(new Int16Array(s.memory.buffer, s.soundProcess(n), 2 * n), 2 * done);
      done += n;
    }
    page.samples = samples;
    page.audioDigest = await sha256(new Uint8Array(samples.buffer));
    $('result').textContent = 'audio ' + frames + ' frames sha256 ' + page.audioDigest;
    setState('done');
  }

  async function bench() {
    const p = await newProgram({});
    $('result').textContent = 'measuring...';
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (p._webBench() !== 0) return fail('demo-bench failed: ' + p.printed.join(' '));
    page.bench = p.printed.join('\n');
    $('bench').textContent = page.bench;
    $('result').textContent = '';
    setState('done');
  }

  function integer(name) {
    const text = params.get(name);
    return /^-?[0-9]+$/.test(text) ? Number(text) : NaN;
  }

  document.body.classList.add(page.mode);
  setState('loading');
  if (page.mode === 'live') {
    live();
  } else if (page.mode === 'still') {
    const ms = integer('at');
    if (!Number.isSafeInteger(ms) || ms < -300 || ms > 2000000) fail('?at= takes a DemoTime in ms from -300');
    else still(ms).catch((e) => fail(String(e)));
  } else if (page.mode === 'audio') {
    const seconds = integer('audio');
    if (!(seconds >= 1 && seconds <= 600)) fail('?audio= takes whole seconds from 1 to 600');
    else sound(seconds).catch((e) => fail(String(e)));
  } else {
    bench().catch((e) => fail(String(e)));
  }
})();
