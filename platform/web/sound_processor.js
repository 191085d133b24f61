// The audio worklet's processor. It instantiates the worklet's program (its own player on
// its own sound device, sound_worklet.cpp) from the bytes the page posts, hands the page's
// messages to it in order and plays what it returns, one render quantum per call. The page
// gives this function's source to the worklet as a module of its own, called with true
// there; called with false in the page it only returns the instantiation, for the page's
// sound mode, which runs the same program on the page's thread.
function HollowtideSoundProcessor(inWorklet) {
  const kReportFrames = 4410;  // about ten level reports a second

  // `code`: the program's bytes or its compiled module.
  async function instantiateSoundProgram(code) {
    const module = code instanceof WebAssembly.Module ? code : await WebAssembly.compile(code);
    // The program calls nothing outside itself; whatever it names is answered with 0.
    const imports = {};
    for (const {module: from, name} of WebAssembly.Module.imports(module)) {
      (imports[from] = imports[from] || {})[name] = () => 0;
    }
    const program = (await WebAssembly.instantiate(module, imports)).exports;
    if (program._initialize) program._initialize();
    return program;
  }
  if (!inWorklet) return instantiateSoundProgram;

  class HollowtideSound extends AudioWorkletProcessor {
    constructor() {
      super();
      this.program = null;
      this.pcm = null;
      this.waiting = [];
      this.ended = false;
      this.level = {type: 'level', frames: 0, soundingFrames: 0, peak: 0};
      this.sinceReport = 0;
      this.port.onmessage = (e) => this.receive(e.data);
    }

    receive(message) {
      if (message.type === 'wasm') {
        this.instantiate(message.code);
      } else if (this.program) {
        this.apply(message);
      } else {
        this.waiting.push(message);
      }
    }

    async instantiate(bytes) {
      this.program = await instantiateSoundProgram(bytes);
      for (const message of this.waiting) this.apply(message);
      this.waiting = [];
      this.port.postMessage({type: 'ready'});
    }

    apply(message) {
      const program = this.program;
      switch (message.type) {
        case 'init': {
          const image = new Uint8Array(program.memory.buffer, program.soundImage(), program.soundImageBytes());
          image.fill(0);
          image.set(message.image.subarray(0, image.length));
          program.soundInit();
          break;
        }
        case 'start': program.soundStart(message.order); break;
        case 'stop': program.soundStop(); break;
        case 'shutdown': program.soundShutdown(); this.ended = true; break;
      }
    }

    process(inputs, outputs) {
      if (this.ended) return false;
      const out = outputs[0];
      const left = out[0], right = out.length > 1 ? out[1] : out[0];
      const n = left.length;
      const program = this.program;
      if (!program) return true;
      const at = program.soundProcess(n);
      if (!this.pcm) this.pcm = new Int16Array(program.memory.buffer, at, 2 * 4096);
      const pcm = this.pcm, level = this.level;
      for (let i = 0; i < n; ++i) {
        const l = pcm[2 * i], r = pcm[2 * i + 1];
        left[i] = l / 32768;
        right[i] = r / 32768;
        const a = Math.max(Math.abs(l), Math.abs(r));
        if (a > 0) ++level.soundingFrames;
        if (a > level.peak) level.peak = a;
      }
      level.frames += n;
      this.sinceReport += n;
      if (this.sinceReport >= kReportFrames) {
        this.sinceReport = 0;
        this.port.postMessage(level);
      }
      return true;
    }
  }

  registerProcessor('hollowtide-sound', HollowtideSound);
  return null;
}
