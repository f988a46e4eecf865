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

  return { flushNow: flushNow, flushSoon: flushSoon, fail: fail, started: started, ended: ended };
})();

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
  document.addEventListener('visibilitychange', function () {
    call('troopline_page_visible', document.visibilityState === 'visible' ? 1 : 0);
  });
  window.addEventListener('pagehide', function () { call('troopline_page_leaving'); });
  const canvas = Module.canvas;
  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();  // asks the browser to restore it
    call('troopline_context_lost');
  });
  canvas.addEventListener('webglcontextrestored', function () { call('troopline_context_restored'); });
});
