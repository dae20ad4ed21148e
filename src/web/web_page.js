// The page's side of the platform layer, put before the compiled game's own
// script: the audio output the sound device mixes into, the one-line sound
// hint, message notes, full screen and the closing screen. Nothing here knows
// the game's rules; the game calls in through Module, and the audio output
// calls back into the game's mixer through _webMixAudio.

// How far ahead of the loudspeaker the mixed output runs, in frames at
// 44100 Hz. It grows by a step at every gap in the output, up to the limit.
Module.audioAhead = { start: 4096, step: 1024, limit: 16384 };
Module.audioStats = { state: 'none', kind: 'none', played: 0, underruns: 0, peak: 0, rms: 0, ahead: 0, mixed: 0 };

(function () {
  var output = null; // { context, node, limit, rate }

  function element(id) {
    return document.getElementById(id);
  }

  function showHint() {
    var hint = element('hint');
    if (hint) hint.hidden = !output || output.context.state === 'running';
    Module.audioStats.state = output ? output.context.state : 'none';
  }

  // Mixes frames frames in the game and copies them out of its memory.
  function mix(frames) {
    var at = Module._webMixAudio(frames);
    Module.audioStats.mixed += frames;
    if (!at) return null;
    var left = at >> 2;
    var right = left + output.limit;
    return {
      left: HEAPF32.slice(left, left + frames),
      right: HEAPF32.slice(right, right + frames),
    };
  }

  var sent = 0; // frames handed to the worklet
  var playedAt = { frames: 0, time: 0 }; // its last report, and when it came

  function answer(port, frames) {
    sent += frames;
    while (frames > 0) {
      var n = Math.min(frames, output.limit);
      var block = mix(n);
      if (!block) block = { left: new Float32Array(n), right: new Float32Array(n) };
      port.postMessage(block, [block.left.buffer, block.right.buffer]);
      frames -= n;
    }
  }

  function startWorklet() {
    var context = output.context;
    var file = Module.locateFile ? Module.locateFile('audio-worklet.js', '') : 'audio-worklet.js';
    return context.audioWorklet.addModule(file).then(function () {
      if (!output || output.context !== context) return;
      var node = new AudioWorkletNode(context, 'bounzer-output', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [2],
        processorOptions: Module.audioAhead,
      });
      node.port.onmessage = function (event) {
        if (!output || output.node !== node) return; // closed meanwhile
        var m = event.data;
        if (m.want) answer(node.port, m.want);
        if (m.stats) {
          var s = Module.audioStats;
          s.played = m.stats.played;
          playedAt = { frames: m.stats.played, time: performance.now() };
          s.underruns = m.stats.underruns;
          s.peak = m.stats.peak;
          s.rms = m.stats.rms;
          s.ahead = m.stats.ahead;
          s.gapTimes = m.stats.gapTimes;
          s.time = m.stats.time;
        }
      };
      node.connect(context.destination);
      output.node = node;
      Module.audioStats.kind = 'worklet';
    });
  }

  // Where there is no AudioWorklet (a page that is not a secure context),
  // the older processor node asks on the page's own thread.
  function startScriptProcessor() {
    var frames = 2048;
    var node = output.context.createScriptProcessor(frames, 0, 2);
    var sumSquares = 0, counted = 0;
    node.onaudioprocess = function (event) {
      if (!output || output.node !== node) return;
      var block = mix(frames);
      var left = event.outputBuffer.getChannelData(0);
      var right = event.outputBuffer.getChannelData(1);
      if (block) {
        left.set(block.left);
        right.set(block.right);
      } else {
        left.fill(0);
        right.fill(0);
      }
      var s = Module.audioStats;
      for (var i = 0; i < frames; ++i) {
        var a = Math.abs(left[i]), b = Math.abs(right[i]);
        if (a > s.peak) s.peak = a;
        if (b > s.peak) s.peak = b;
        sumSquares += left[i] * left[i] + right[i] * right[i];
      }
      counted += 2 * frames;
      s.played += frames;
      if (counted >= 88200) {
        s.rms = Math.sqrt(sumSquares / counted);
        sumSquares = 0;
        counted = 0;
      }
    };
    node.connect(output.context.destination);
    output.node = node;
    Module.audioStats.kind = 'script-processor';
  }

  // Browsers keep audio silent until the person does something on the page.
  function resumeOnGesture() {
    if (output && output.context.state !== 'running' && output.context.state !== 'closed')
      output.context.resume().then(showHint, showHint);
  }
  ['keydown', 'mousedown', 'pointerdown', 'touchstart'].forEach(function (kind) {
    window.addEventListener(kind, resumeOnGesture, true);
  });

  Module.openAudioOutput = function (rate, limit) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    var context;
    try {
      context = new Context({ sampleRate: rate, latencyHint: 'interactive' });
    } catch (e) {
      return false;
    }
    // The mixer's rate is the output's; a browser that will not run at it
    // has no sound for the game.
    if (context.sampleRate !== rate) {
      context.close();
      return false;
    }
    output = { context: context, node: null, limit: limit, rate: rate };
    context.onstatechange = showHint;
    if (context.audioWorklet && typeof AudioWorkletNode !== 'undefined') {
      startWorklet().catch(function () {
        if (output && !output.node) startScriptProcessor();
      });
    } else {
      startScriptProcessor();
    }
    showHint();
    return true;
  };

  // Tops what the worklet holds up to frames, reckoned from its last report.
  Module.runAudioAhead = function (frames) {
    if (!output || !output.node || !output.node.port || output.context.state !== 'running') return;
    var played = playedAt.frames + (performance.now() - playedAt.time) * output.rate / 1000;
    var need = Math.floor(frames - (sent - Math.min(played, sent)));
    if (need >= 1024) answer(output.node.port, need);
  };

  Module.closeAudioOutput = function () {
    if (!output) return;
    if (output.node) {
      output.node.disconnect();
      if (output.node.port) output.node.port.onmessage = null;
      else output.node.onaudioprocess = null;
    }
    output.context.close();
    output = null;
    showHint();
  };

  Module.showMessage = function (text, caption) {
    var note = element('note');
    if (!note) return;
    note.querySelector('.caption').textContent = caption;
    note.querySelector('.text').textContent = text;
    note.hidden = false;
    console.log('bounzer: ' + text);
  };

  Module.startedUp = function () {
    var loading = element('loading');
    if (loading) loading.hidden = true;
  };

  // After the goodbye (or a start-up that could not go on): the page shows
  // so, and any key or click starts the game afresh.
  Module.showClosingScreen = function () {
    var loading = element('loading');
    if (loading) loading.hidden = true;
    element('canvas').hidden = true;
    element('closing').hidden = false;
    showHint();
    if (document.pointerLockElement) document.exitPointerLock();
    setTimeout(function () {
      function again() {
        location.reload();
      }
      window.addEventListener('keydown', again, true);
      window.addEventListener('mousedown', again, true);
      window.addEventListener('touchstart', again, true);
    }, 500);
  };

  // In full screen the page may keep Escape for the game; elsewhere the
  // browser takes the first Escape to free a caught pointer.
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    document.documentElement.requestFullscreen().then(function () {
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(function () {});
    }, function () {});
  }
  window.addEventListener('keydown', function (event) {
    if (event.code === 'KeyF' && !event.repeat) toggleFullScreen();
  });
  var button = element('fullscreen');
  if (button) button.addEventListener('click', toggleFullScreen);
})();
