// Starts the game in the page: checks for WebGL2, downloads the wasm and the data with one progress
// bar, passes the allowed flags of the address (?--autoplay) and registers the service worker
// that keeps the site for offline play.
(function () {
  'use strict';
  const loading = document.getElementById('loading');
  const fill = document.getElementById('fill');
  const bar = document.getElementById('bar');
  const status = document.getElementById('status');
  const notice = document.getElementById('notice');
  const canvas = document.getElementById('canvas');

  function showNotice(text) {
    notice.textContent = text;
    notice.style.display = 'block';
    setTimeout(function () { notice.style.display = 'none'; }, 12000);
  }

  if (!document.createElement('canvas').getContext('webgl2')) {
    fill.parentNode.style.display = 'none';
    status.textContent = 'Troopline needs WebGL 2, which this browser does not offer (or has turned off). ' +
                         'Try a current Chrome, Firefox or Safari, with hardware acceleration on.';
    return;
  }

  // A backing store past twice the CSS size costs fill rate on phones and shows no difference.
  const dpr = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio');
  if (dpr && dpr.get && dpr.configurable) {
    Object.defineProperty(window, 'devicePixelRatio', {
      configurable: true,
      get: function () { return Math.min(dpr.get.call(window) || 1, 2); },
    });
  }

  // Only the flags that change how the game plays; paths and files stay the page's own.
  const ALLOWED = ['--autoplay', '--autoplay-plan', '--autoplay-seed', '--autoplay-levels', '--autoplay-video', '--level',
                   '--fresh', '--debug', '--seconds', '--frames'];
  const args = [];
  for (const part of location.search.replace(/^\?/, '').split('&')) {
    if (!part) continue;
    const text = decodeURIComponent(part.replace(/\+/g, ' '));
    const name = text.split('=')[0];
    if (ALLOWED.indexOf(name) >= 0) args.push(text);
    else console.warn('troopline: ignoring the address flag ' + name);
  }

  if ('serviceWorker' in navigator && window.isSecureContext) {
    // register() alone leaves a known worker as it is; update() asks the server for the site's
    // worker on every load, so a rebuilt site replaces the kept one on the next online visit.
    navigator.serviceWorker.register('sw.js').then(function (r) {
      if (navigator.onLine) return r.update();
    }).catch(function (e) {
      console.warn('troopline: no offline copy: ' + e);
    });
  }

  // Fullscreen on the first tap, on phones, where the browser allows it.
  canvas.addEventListener('pointerdown', function once() {
    canvas.removeEventListener('pointerdown', once);
    const root = document.documentElement;
    if (matchMedia('(pointer: coarse)').matches && root.requestFullscreen && !document.fullscreenElement) {
      root.requestFullscreen({ navigationUI: 'hide' }).catch(function () {});
    }
  });

  // Both downloads feed one bar.
  const parts = { wasm: { got: 0, total: 0 }, data: { got: 0, total: 0 } };
  function progress() {
    let got = 0, total = 0;
    for (const k in parts) { got += parts[k].got; total += parts[k].total; }
    const pct = total ? Math.min(100, Math.round(100 * got / total)) : 0;
    fill.style.width = pct + '%';
    bar.setAttribute('aria-valuenow', String(pct));
    status.textContent = 'Loading… ' + pct + '%';
  }

  function download(url, part) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': ' + response.status);
      part.total = Number(response.headers.get('Content-Length')) || 0;
      if (!response.body || !part.total) {
        return response.arrayBuffer().then(function (b) { part.got = part.total = b.byteLength; progress(); return b; });
      }
      const reader = response.body.getReader();
      const chunks = [];
      function pump() {
        return reader.read().then(function (r) {
          if (r.done) {
            const out = new Uint8Array(chunks.reduce(function (n, c) { return n + c.length; }, 0));
            let at = 0;
            for (const c of chunks) { out.set(c, at); at += c.length; }
            part.got = part.total = out.length;
            progress();
            return out.buffer;
          }
          chunks.push(r.value);
          part.got += r.value.length;
          progress();
          return pump();
        });
      }
      return pump();
    });
  }

  function fatal(text) {
    loading.style.display = 'flex';
    fill.parentNode.style.display = 'none';
    status.textContent = text;
  }

  Promise.all([download('troopline.wasm', parts.wasm), download('troopline.data', parts.data)]).then(function (got) {
    const data = got[1];
    window.Module = {
      canvas: canvas,
      arguments: args,
      wasmBinary: got[0],
      getPreloadedPackage: function () { return data; },
      showNotice: showNotice,
      onGameStarted: function () {
        loading.style.display = 'none';
        // The frame after the game's first one: when the first picture is on the screen.
        requestAnimationFrame(function () {
          requestAnimationFrame(function () { window.trooplineFirstFrameMs = performance.now(); });
        });
        document.documentElement.dataset.game = 'playing';
      },
      onGameEnded: function (rc) {
        document.documentElement.dataset.game = 'ended';
        if (rc) fatal('The game stopped (code ' + rc + '). Reload the page to play again.');
      },
      printErr: function (text) { console.warn(text); },
      onAbort: function (what) { fatal('The game stopped: ' + what + '. Reload the page to play again.'); },
    };
    status.textContent = 'Starting…';
    const script = document.createElement('script');
    script.src = 'troopline.js';
    script.onerror = function () { fatal('Could not load the game. Check the connection and reload.'); };
    document.body.appendChild(script);
  }).catch(function (e) {
    fatal('Could not download the game (' + e.message + '). Check the connection and reload.');
  });
})();
