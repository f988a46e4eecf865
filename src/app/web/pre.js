// Runs inside the game's module before it starts: keeps the save folder (/save) in IndexedDB and
// tells the game about the page's life (visibility, leaving, the WebGL context).
Module.troopline = (function () {
  let syncing = false, again = false, timer = 0, reported = false;
  const early = [];

  function fail(err) {
    const what = String((err && (err.message || err.name)) || err);
    console.error('troopline: saves: ' + what);
    if (reported) return;
    reported = true;
    // The game's log says it once; the page shows it once.
    if (runtimeInitialized) ccall('troopline_storage_failed', null, ['string'], [what]);
    else early.push(what);
    if (Module.showNotice) {
      Module.showNotice('Progress cannot be saved in this browser (private browsing, or no storage ' +
                        'space left). The game plays on; progress lasts while this page is open.');
    }
  }

  // One write-back at a time; a request meanwhile runs once the current one is done.
  function flushNow() {
    if (timer) { clearTimeout(timer); timer = 0; }
    if (syncing) { again = true; return; }
    syncing = true;
    try {
      FS.syncfs(false, function (err) {
        syncing = false;
        if (err) fail(err);
        else if (Module.onSavesFlushed) Module.onSavesFlushed();
        if (again) { again = false; flushNow(); }
      });
    } catch (e) {
      syncing = false;
      fail(e);
    }
  }

  function flushSoon(ms) {
    if (!timer) timer = setTimeout(function () { timer = 0; flushNow(); }, ms);
  }

  function started() {
    for (const what of early.splice(0)) ccall('troopline_storage_failed', null, ['string'], [what]);
    if (Module.onGameStarted) Module.onGameStarted();
  }

  function ended(rc) {
    if (Module.onGameEnded) Module.onGameEnded(rc);
  }

  // The deepest stack pointer of the game's start (see web::Play): whatever lies above it stays.
  let liveStack = 0;
  function keepStackBelow(sp) { liveStack = sp; }
  function afterMain() {
    if (liveStack) stackRestore(liveStack);
  }

  return { flushNow: flushNow, flushSoon: flushSoon, fail: fail, started: started, ended: ended,
           keepStackBelow: keepStackBelow, afterMain: afterMain };
})();

// Runs as soon as main has unwound, before any frame or event reaches the game.
Module.postRun = [].concat(Module.postRun || [], function () { Module.troopline.afterMain(); });

Module.preRun = [].concat(Module.preRun || [], function () {
  FS.mkdir('/save');
  try {
    FS.mount(IDBFS, {}, '/save');
  } catch (e) {
    Module.troopline.fail(e);
    return;
  }
  addRunDependency('troopline-saves');
  FS.syncfs(true, function (err) {
    if (err) Module.troopline.fail(err);
    removeRunDependency('troopline-saves');
  });

  const call = function (name) {
    const args = Array.prototype.slice.call(arguments, 1);
    if (runtimeInitialized && Module['_' + name]) Module['_' + name].apply(null, args);
  };
  // Browsers keep an AudioContext suspended until a gesture. SDL's own helper tries once, on the
  // first touchstart or mousedown, and some mobile browsers count only the end of a touch; so every
  // gesture tries until it runs.
  const audioContext = function () { return Module.SDL2 && Module.SDL2.audioContext; };
  const resumeAudio = function () {
    const ctx = audioContext();
    if (ctx && ctx.state === 'suspended' && document.visibilityState === 'visible') ctx.resume().catch(function () {});
  };
  for (const name of ['pointerup', 'touchend', 'mousedown', 'keydown', 'click']) {
    document.addEventListener(name, resumeAudio, true);
  }
  document.addEventListener('visibilitychange', function () {
    const visible = document.visibilityState === 'visible';
    call('troopline_page_visible', visible ? 1 : 0);
    // A hidden page is silent (the game is paused), and the device stops pulling samples.
    const ctx = audioContext();
    if (ctx && !visible && ctx.state === 'running') ctx.suspend().catch(function () {});
    if (visible) resumeAudio();
  });
  window.addEventListener('pagehide', function () { call('troopline_page_leaving'); });
  const canvas = Module.canvas;
  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();  // asks the browser to restore it
    call('troopline_context_lost');
  });
  canvas.addEventListener('webglcontextrestored', function () { call('troopline_context_restored'); });
});
