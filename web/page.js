// The page around the intro: fits the screen to the window, hands keys to
// the virtual PC's keyboard and offers another run once Esc has ended one.
(function () {
  "use strict";

  var canvas = document.getElementById("screen");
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

  // The largest 4:3 box that fits the window, counted in device pixels so
  // that its edges fall on whole pixels of a high-density screen.
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var width = Math.floor(window.innerWidth * ratio);
    var height = Math.floor(window.innerHeight * ratio);
    if (width * 3 > height * 4) width = Math.floor(height * 4 / 3);
    else height = Math.floor(width * 3 / 4);
    canvas.style.width = width / ratio + "px";
    canvas.style.height = height / ratio + "px";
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

  function run() {
    running = true;
    again.hidden = true;
    canvas.focus();
    intro.ccall("phosphor_run", "number", [], [], { async: true }).then(function () {
      running = false;
      again.hidden = false;
      again.focus();
    });
  }

  function fail(text) {
    problem.textContent = text;
    problem.hidden = false;
  }

  // The module draws every frame with putImageData; a canvas kept in
  // memory takes that best, and reads back (as a test does) cheaply.
  canvas.getContext("2d", { alpha: false, willReadFrequently: true });

  // A window moved to a screen of another density may keep its size.
  function watchDensity() {
    var query = window.matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
    query.addEventListener("change", function () { fit(); watchDensity(); }, { once: true });
  }

  fit();
  watchDensity();
  window.addEventListener("resize", fit);
  window.addEventListener("keydown", function (event) { key(event, true); });
  window.addEventListener("keyup", function (event) { key(event, false); });
  canvas.addEventListener("pointerdown", function () { canvas.focus(); });
  again.addEventListener("click", run);

  // What a test (or a curious visitor) can read: the frames presented in
  // this run, and whether the intro is running.
  window.phosphor = {
    get framesPresented() { return intro ? intro.framesPresented || 0 : 0; },
    get running() { return running; }
  };

  if (typeof WebAssembly !== "object" || typeof createPhosphor !== "function") {
    fail("This browser cannot run the intro: it needs WebAssembly.");
    return;
  }
  createPhosphor({ canvas: canvas }).then(function (module) {
    intro = module;
    run();
  }, function () {
    fail("The intro could not load phosphor.wasm. Open this page from a web server.");
  });
})();
