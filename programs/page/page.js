// The page around the intro: fits the screen to the window, hands keys (and
// a tap, as Esc) to the virtual PC's keyboard, goes full screen, and offers
// another run once Esc has ended one.
(function () {
  "use strict";

  var view = document.getElementById("view");
  var caption = document.getElementById("caption");
  var fullscreen = document.getElementById("fullscreen");
  var again = document.getElementById("again");
  var problem = document.getElementById("problem");

  // KeyboardEvent.code to USB HID usage (keyboard page), the key names that
  // the virtual PC's scan code table takes.
  var usages = {
    Enter: 0x28, Escape: 0x29, Backspace: 0x2a, Tab: 0x2b, Space: 0x2c,
    Minus: 0x2d, Equal: 0x2e, BracketLeft: 0x2f, BracketRight: 0x30,
    Backslash: 0x31, Semicolon: 0x33, Quote: 0x34, Backquote: 0x35,
    Comma: 0x36, Period: 0x37, Slash: 0x38, CapsLock: 0x39,
    PrintScreen: 0x46, ScrollLock: 0x47, Pause: 0x48, Insert: 0x49,
    Home: 0x4a, PageUp: 0x4b, Delete: 0x4c, End: 0x4d, PageDown: 0x4e,
    ArrowRight: 0x4f, ArrowLeft: 0x50, ArrowDown: 0x51, ArrowUp: 0x52,
    NumLock: 0x53, NumpadDivide: 0x54, NumpadMultiply: 0x55,
    NumpadSubtract: 0x56, NumpadAdd: 0x57, NumpadEnter: 0x58,
    Numpad0: 0x62, NumpadDecimal: 0x63, IntlBackslash: 0x64,
    ContextMenu: 0x65, NumpadEqual: 0x67, IntlRo: 0x87, KanaMode: 0x88,
    IntlYen: 0x89, Convert: 0x8a, NonConvert: 0x8b,
    ControlLeft: 0xe0, ShiftLeft: 0xe1, AltLeft: 0xe2, MetaLeft: 0xe3,
    ControlRight: 0xe4, ShiftRight: 0xe5, AltRight: 0xe6, MetaRight: 0xe7
  };
  var i;
  for (i = 0; i < 26; ++i) usages["Key" + String.fromCharCode(65 + i)] = 0x04 + i;
  for (i = 1; i <= 9; ++i) usages["Digit" + i] = 0x1d + i;
  usages.Digit0 = 0x27;
  for (i = 1; i <= 12; ++i) usages["F" + i] = 0x39 + i;
  for (i = 1; i <= 9; ++i) usages["Numpad" + i] = 0x58 + i;

  var intro = null;
  var running = false;

  var screenWidth = 320;
  var screenHeight = 200;

  // The screen's box, in device pixels so that its edges fall on whole
  // pixels of a high-density screen: the largest 4:3 box beside the caption,
  // or a whole multiple of the screen's width if one keeps most of it. Then
  // every column is as wide as the next, and #view holds the screen as it is
  // (the module draws it there) for the browser to enlarge, pixelated. In any
  // other box #view is the box's size in device pixels, and the module draws
  // the screen into it sharply scaled, as the desktop player does: every
  // column and row the same width, only the seams between them blended.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var style = getComputedStyle(caption);
    var below = style.display === "none" ? 0 : caption.offsetHeight + parseFloat(style.marginTop);
    var width = Math.floor(window.innerWidth * ratio);
    var height = Math.floor(Math.max(window.innerHeight - below, 0) * ratio);
    if (width * 3 > height * 4) width = Math.floor(height * 4 / 3);
    else height = Math.floor(width * 3 / 4);
    var whole = Math.floor(width / screenWidth);
    if (whole >= 1 && whole * screenWidth >= width * 0.85) {
      width = whole * screenWidth;
      height = whole * screenWidth * 3 / 4;
      view.width = screenWidth;
      view.height = screenHeight;
    } else {
      // Drawing costs the browser by the pixel: a large box on a screen of
      // two device pixels or more a pixel is drawn at half the density and
      // doubled with sharp pixels, its seams then two device pixels wide.
      // The module holds a picture of 4 million pixels at most.
      var step = width * height > 1500000 && ratio >= 2 ? 2 : 1;
      while (width * height > 4000000 * step * step) ++step;
      view.width = Math.max(Math.ceil(width / step), 1);
      view.height = Math.max(Math.ceil(height / step), 1);
      width = view.width * step;
      height = view.height * step;
    }
    view.classList.toggle("whole", view.width === screenWidth || view.width < width);
    view.style.width = width / ratio + "px";
    view.style.height = height / ratio + "px";
    drawn = -1;
  }

  // At each paint the intro, if the retrace it sleeps until has come, runs
  // on to its next sleep (the frames of the retraces then due); then the
  // module draws the screen into #view, once for each new screen, and again
  // after a change of size has cleared it: at most once a paint. `shown` is
  // the frame #view shows.
  var drawn = -1;
  var shown = 0;
  function copy() {
    window.requestAnimationFrame(copy);
    if (intro && intro.phosphorPaint) intro.phosphorPaint();
    var screens = intro ? intro.screensDrawn || 0 : 0;
    if (intro && screens !== drawn) {
      intro._phosphor_draw_view(view.width, view.height);
      shown = intro.framesPresented || 0;
    }
    drawn = screens;
  }

  // The keyboard stays plugged in between runs, so that a key released
  // after Esc ended a run is not still down in the next one.
  function key(event, pressed) {
    var usage = usages[event.code];
    if (!intro || usage === undefined) return;
    intro._phosphor_key(usage, pressed ? 1 : 0);
    // While the intro runs every key is its own, but for the browser's
    // shortcuts: those with Ctrl or Cmd, and the function keys, work too.
    if (running && !event.ctrlKey && !event.metaKey && !/^F\d+$/.test(event.code)) event.preventDefault();
  }

  // A tap on a touch screen is Esc, pressed and released: the keyboard
  // keeps the press for the intro's next poll.
  function tap() {
    if (!intro || !running) return;
    intro._phosphor_key(usages.Escape, 1);
    intro._phosphor_key(usages.Escape, 0);
  }

  function run() {
    running = true;
    shown = 0;
    again.hidden = true;
    view.focus();
    intro.ccall("phosphor_run", "number", [], [], { async: true }).then(function () {
      running = false;
      again.hidden = false;
      again.focus();
    });
  }

  // The whole page goes full screen, so that the caption can step aside.
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    else document.documentElement.requestFullscreen().catch(function () {});
  }
  function fullscreenChanged() {
    var full = Boolean(document.fullscreenElement);
    var label = full ? "Leave full screen" : "Full screen";
    fullscreen.setAttribute("aria-label", label);
    fullscreen.title = label;
    fit();
  }

  function fail(text) {
    problem.textContent = text;
    problem.hidden = false;
  }

  // The module draws every frame with putImageData.
  view.getContext("2d", { alpha: false });

  // A window moved to a screen of another density may keep its size.
  function watchDensity() {
    var query = window.matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
    query.addEventListener("change", function () { fit(); watchDensity(); }, { once: true });
  }

  fit();
  watchDensity();
  window.requestAnimationFrame(copy);
  window.addEventListener("resize", fit);
  window.addEventListener("keydown", function (event) { key(event, true); });
  window.addEventListener("keyup", function (event) { key(event, false); });
  // A double tap is two taps, not a request for full screen.
  var pointer = "mouse";
  view.addEventListener("pointerdown", function (event) {
    pointer = event.pointerType;
    view.focus();
  });
  view.addEventListener("pointerup", function (event) {
    if (event.pointerType === "touch") tap();
  });
  view.addEventListener("dblclick", function () {
    if (pointer !== "touch") toggleFullscreen();
  });
  if (document.fullscreenEnabled) {
    fullscreen.hidden = false;
    fullscreen.addEventListener("click", function () {
      toggleFullscreen();
      view.focus();
    });
    document.addEventListener("fullscreenchange", fullscreenChanged);
  }
  again.addEventListener("click", run);

  // What a test (or a curious visitor) can read: the frame the screen shows
  // (frames count from 1 in each run), and whether the intro is running.
  window.phosphor = {
    get framesPresented() { return shown; },
    get running() { return running; }
  };

  // The intro is WebAssembly with SIMD, which the browsers below and older
  // cannot compile. The smallest module that makes a SIMD vector tells.
  var browsers = "Chrome 91, Firefox 89, Safari 16.4 or later";
  var simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 22, 1, 20,
    0, 253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);
  if (typeof WebAssembly !== "object" || typeof createPhosphor !== "function") {
    fail("This browser cannot run the intro: it has no WebAssembly, which " + browsers + " have.");
    return;
  }
  if (!WebAssembly.validate(simdProbe)) {
    fail("This browser cannot run the intro: its WebAssembly has no SIMD, which " + browsers + " have.");
    return;
  }

  // Why the module did not start: a browser keeps a page opened from a file
  // from loading it; a server may not have it; or the browser could not
  // compile what it got (the loader says only that it aborted).
  function notStarted(reason) {
    if (location.protocol === "file:") {
      fail("The intro could not load phosphor.wasm. Open this page from a web server.");
      return;
    }
    fetch("phosphor.wasm").then(function (response) {
      if (!response.ok) throw new Error("the server answered " + response.status);
      return response.arrayBuffer();
    }).then(function (bytes) {
      if (WebAssembly.validate(bytes)) fail("The intro could not start: " + reason.message);
      else fail("This browser cannot compile phosphor.wasm: the intro needs WebAssembly with SIMD, as in " +
                browsers + ".");
    }, function (error) {
      fail("The intro could not load phosphor.wasm: " + error.message + ".");
    });
  }
  createPhosphor({ canvas: view }).then(function (module) {
    intro = module;
    run();
  }, notStarted);
})();
