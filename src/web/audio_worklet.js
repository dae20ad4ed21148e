// The page's audio output: plays the blocks the game mixes, asks for more
// whenever what it holds falls below the wanted lead, and reports what it
// played. Runs on the browser's audio thread; knows nothing of the game.
class BounzerOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const ahead = options.processorOptions;
    this.ahead = ahead.start;
    this.start = ahead.start;
    this.calm = 0; // frames played since the last gap
    this.step = ahead.step;
    this.limit = ahead.limit;
    this.blocks = [];
    this.offset = 0; // frames of blocks[0] already played
    this.held = 0; // frames in blocks not yet played
    this.asked = 0; // frames asked for and not yet here
    this.started = false;
    this.played = 0;
    this.underruns = 0;
    this.gapTimes = []; // the audio clock at the last gaps, in seconds
    this.peak = 0;
    this.sumSquares = 0;
    this.counted = 0;
    this.rms = 0;
    this.port.onmessage = (event) => {
      const block = event.data;
      this.blocks.push(block);
      this.held += block.left.length;
      this.asked -= block.left.length;
      if (this.asked < 0) this.asked = 0;
    };
    this.askForMore();
  }

  askForMore() {
    const want = this.ahead - this.held - this.asked;
    if (want >= 256) {
      this.asked += want;
      this.port.postMessage({ want });
    }
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const frames = left.length;
    let done = 0;
    while (done < frames && this.blocks.length > 0) {
      const block = this.blocks[0];
      const take = Math.min(frames - done, block.left.length - this.offset);
      left.set(block.left.subarray(this.offset, this.offset + take), done);
      right.set(block.right.subarray(this.offset, this.offset + take), done);
      done += take;
      this.offset += take;
      if (this.offset === block.left.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    this.held -= done;
    if (done > 0) this.started = true;
    if (done < frames) {
      left.fill(0, done);
      right.fill(0, done);
      // A gap once playing has begun: run further ahead from now on.
      if (this.started) {
        this.underruns += 1;
        this.gapTimes.push(Number(currentTime.toFixed(2)));
        if (this.gapTimes.length > 16) this.gapTimes.shift();
        this.ahead = Math.min(this.ahead + this.step, this.limit);
        this.calm = 0;
      }
    }
    // Half a minute without a gap: try a step closer again.
    this.calm += frames;
    if (this.calm > 30 * sampleRate && this.ahead > this.start) {
      this.ahead -= this.step;
      this.calm = 0;
    }
    for (let i = 0; i < frames; ++i) {
      const a = left[i], b = right[i];
      const m = Math.max(Math.abs(a), Math.abs(b));
      if (m > this.peak) this.peak = m;
      this.sumSquares += a * a + b * b;
    }
    this.counted += 2 * frames;
    this.played += frames;
    if (this.counted >= 2 * 11025) {
      this.rms = Math.sqrt(this.sumSquares / this.counted);
      this.sumSquares = 0;
      this.counted = 0;
      this.port.postMessage({ stats: { played: this.played, underruns: this.underruns, peak: this.peak,
                                       rms: this.rms, ahead: this.ahead, gapTimes: this.gapTimes,
                                       time: currentTime } });
    }
    this.askForMore();
    return true;
  }
}

registerProcessor('bounzer-output', BounzerOutput);
