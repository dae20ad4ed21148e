// Touch: a finger does what the keyboard and the mouse do, through the same
// keys and the same mouse motion (web_touch.cpp), so the rules stay the
// keyboard's. On the title a tap starts; in a menu a tap on a line chooses it
// and a swipe up or down walks the lines; in play a drag steers as the mouse
// does. Two controls stand for Enter and Escape, lettered in the game's font
// beside the picture, never over it. A page that has seen no touch screen
// shows none of this and lays out as before.
(function () {
  var Key = { Return: 13, Escape: 27, Up: 38, Down: 40 };
  var MenuPlay = 1, MenuIntro = 0, MenuMain = 2;
  var slop = 10; // CSS pixels a finger may wander and still tap
  var controlGap = 12; // CSS pixels between the picture and a control
  var glyphWidth = 16, glyphHeight = 32, inkTop = 4, inkRows = 24;
  var grey = [128, 128, 128], white = [255, 255, 255]; // the menu's other and chosen lines

  var touch = null; // the finger followed: { id, x0, y0, x, y, moved, walked, restX, restY }
  var controls = []; // { element, key, label, held }
  var shown = false;
  var told = false; // the game knows the mouse is a finger here

  function canvas() {
    return document.getElementById('canvas');
  }

  function ready() {
    return typeof Module._webTouchView === 'function' && Module.calledRun === true;
  }

  function view(what) {
    return ready() ? Module._webTouchView(what) : -2;
  }

  function press(key) {
    if (!ready()) return;
    Module._webTouchKey(key, 1);
    Module._webTouchKey(key, 0);
  }

  // The word in the game's font: its glyphs' ink rows, one canvas pixel per
  // font pixel; CSS scales it as the game scales its text.
  function letter(element, word, colour) {
    element.width = word.length * glyphWidth;
    element.height = inkRows;
    var context = element.getContext('2d');
    var image = context.createImageData(element.width, element.height);
    var font = ready() ? Module._webFontGlyphs() : 0;
    for (var i = 0; i < word.length && font; ++i) {
      var glyph = word.charCodeAt(i) - 64; // A is glyph 1
      for (var row = 0; row < inkRows; ++row)
        for (var column = 0; column < glyphWidth; ++column) {
          var bits = HEAPU8[font + 64 * glyph + 2 * (row + inkTop) + (column >> 3)];
          if (!(bits & (0x80 >> (column & 7)))) continue;
          var at = 4 * (row * element.width + i * glyphWidth + column);
          image.data[at] = colour[0];
          image.data[at + 1] = colour[1];
          image.data[at + 2] = colour[2];
          image.data[at + 3] = 255;
        }
    }
    context.putImageData(image, 0, 0);
  }

  // Enter's control says what Enter does where the game stands.
  function enterLabel() {
    var level = view(0);
    return level > MenuPlay ? 'OK' : level === MenuPlay ? 'MENU' : 'START';
  }

  function drawControls() {
    if (!ready()) return;
    if (!told) {
      told = true;
      Module._webTouchSeen();
    }
    var resized = false;
    for (var i = 0; i < controls.length; ++i) {
      var c = controls[i];
      var label = c.key === Key.Return ? enterLabel() : 'BACK';
      var state = label + (c.held ? '*' : '');
      if (c.drawn === state) continue;
      resized = resized || c.drawn.replace('*', '').length !== label.length;
      c.drawn = state;
      c.element.setAttribute('aria-label', label.toLowerCase());
      letter(c.element, label, c.held ? white : grey);
    }
    if (resized) layout();
  }

  // The picture as large as its shape allows with the controls beside it:
  // at the sides when the screen is wider than the picture, else below.
  function layout() {
    if (!shown) return;
    var width = innerWidth, height = innerHeight;
    var sideways = width * 3 > height * 4;
    // Room for a control on either side, so that the picture stays in the middle.
    var across = 0, down = 0;
    controls.forEach(function (c) {
      across = Math.max(across, c.element.offsetWidth + 2 * controlGap);
      down = Math.max(down, c.element.offsetHeight + 2 * controlGap);
    });
    var w, h;
    if (sideways) {
      w = Math.min(width - 2 * across, height * 4 / 3);
      h = w * 3 / 4;
    } else {
      h = Math.min(height - 2 * down, width * 3 / 4);
      w = h * 4 / 3;
    }
    var picture = canvas();
    picture.style.width = w + 'px';
    picture.style.height = h + 'px';
    var left = (width - w) / 2, top = (height - h) / 2;
    controls.forEach(function (c, i) {
      var e = c.element.style;
      if (sideways) {
        var margin = left;
        e.left = (i === 0 ? margin / 2 : width - margin / 2) - c.element.offsetWidth / 2 + 'px';
        e.top = height / 2 - c.element.offsetHeight / 2 + 'px';
      } else {
        e.left = (i === 0 ? left + controlGap : left + w - controlGap - c.element.offsetWidth) + 'px';
        e.top = top + h + controlGap + 'px';
      }
    });
    var room = document.getElementById('room');
    if (room) {
      room.classList.toggle('narrow', sideways && left < 180);
      room.style.setProperty('--room-width', Math.max(left - 16, 60) + 'px');
    }
  }

  function showControls() {
    if (shown) return;
    shown = true;
    document.body.classList.add('touch');
    var hint = document.getElementById('hint');
    if (hint) hint.textContent = 'Tap for sound';
    [Key.Escape, Key.Return].forEach(function (key) {
      var element = document.createElement('canvas');
      element.className = 'touch-control';
      element.width = 4 * glyphWidth;
      element.height = inkRows;
      element.setAttribute('role', 'button');
      document.body.appendChild(element);
      var c = { element: element, key: key, held: false, drawn: '' };
      controls.push(c);
      element.addEventListener('touchstart', function (event) {
        event.preventDefault();
        event.stopPropagation();
        c.held = true;
        if (ready()) Module._webTouchKey(key, 1);
        drawControls();
      }, { passive: false });
      var release = function (event) {
        event.preventDefault();
        event.stopPropagation();
        if (!c.held) return;
        c.held = false;
        if (ready()) Module._webTouchKey(key, 0);
        drawControls();
      };
      element.addEventListener('touchend', release, { passive: false });
      element.addEventListener('touchcancel', release, { passive: false });
    });
    drawControls();
    layout();
    addEventListener('resize', layout);
    (function watch() {
      drawControls();
      requestAnimationFrame(watch);
    })();
  }

  // Where the page's own controls are (the room field, full screen, a
  // note), a finger works them as a click would.
  // The touch controls take their own touches.
  function forThePage(target) {
    return target instanceof Element && target.closest('button, input, form, a, #note, .touch-control') !== null;
  }

  function followed(event) {
    for (var i = 0; touch && i < event.changedTouches.length; ++i)
      if (event.changedTouches[i].identifier === touch.id) return event.changedTouches[i];
    return null;
  }

  function picture() {
    return canvas().getBoundingClientRect();
  }

  function tap(x, y) {
    var level = view(0);
    if (level === MenuIntro) {
      press(Key.Return);
    } else if (level >= MenuMain) {
      var r = picture();
      var line = Module._webMenuLineAt((y - r.top) / r.height);
      if (line < 0 || x < r.left || x > r.right) return;
      var cursor = view(1), lines = view(2);
      // An options line of an absent player is shown but cannot be chosen.
      if (level > MenuMain && line > view(3) && line < lines - 1) return;
      for (var k = cursor % lines; k < line; ++k) press(Key.Down);
      for (var k2 = cursor % lines; k2 > line; --k2) press(Key.Up);
      press(Key.Return);
    }
  }

  window.addEventListener('touchstart', function (event) {
    if (forThePage(event.target)) return;
    showControls();
    event.preventDefault();
    if (touch) return;
    var t = event.changedTouches[0];
    touch = { id: t.identifier, x0: t.clientX, y0: t.clientY, x: t.clientX, y: t.clientY,
              moved: false, walked: 0, restX: 0, restY: 0 };
  }, { passive: false, capture: true });

  window.addEventListener('touchmove', function (event) {
    var t = followed(event);
    if (!t) return;
    event.preventDefault();
    var dx = t.clientX - touch.x, dy = t.clientY - touch.y;
    touch.x = t.clientX;
    touch.y = t.clientY;
    if (Math.abs(t.clientX - touch.x0) > slop || Math.abs(t.clientY - touch.y0) > slop) touch.moved = true;
    var level = view(0), r = picture();
    if (level === MenuPlay && ready()) {
      // A drag across the picture is the mouse moved across the game's 640 x 480.
      var mx = dx * 640 / r.width + touch.restX, my = dy * 480 / r.height + touch.restY;
      var ix = Math.trunc(mx), iy = Math.trunc(my);
      touch.restX = mx - ix;
      touch.restY = my - iy;
      if (ix || iy) Module._webTouchMotion(ix, iy);
    } else if (level >= MenuMain) {
      // A swipe walks a line for each line's height it covers.
      var lines = Math.trunc((t.clientY - touch.y0) / (r.height * Module._webMenuLineStep()));
      for (; touch.walked < lines; ++touch.walked) press(Key.Down);
      for (; touch.walked > lines; --touch.walked) press(Key.Up);
    }
  }, { passive: false, capture: true });

  function end(event) {
    var t = followed(event);
    if (!t) return;
    event.preventDefault();
    var wasTap = !touch.moved && event.type === 'touchend';
    var x = touch.x0, y = touch.y0;
    touch = null;
    if (wasTap) tap(x, y);
  }
  window.addEventListener('touchend', end, { passive: false, capture: true });
  window.addEventListener('touchcancel', end, { passive: false, capture: true });

  // A touch screen shows its controls from the start; any other page only
  // once a finger is seen.
  addEventListener('load', function () {
    if (navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches) showControls();
  });
  Module.touchControlsShown = function () {
    return shown;
  };
})();
