// Keeps the site for offline play. Each build has its own cache (the name carries the build), so
// a rebuilt site replaces the old one. Online, every file comes fresh from the network (checked
// with the server, so unchanged files are not downloaded again) and refreshes the cache; offline,
// the cache answers.
const BUILD = '@BUILD@';
const CACHE = 'troopline-' + BUILD;
const FILES = ['./', 'index.html', 'boot.js', 'troopline.js', 'troopline.wasm', 'troopline.data',
               'manifest.webmanifest', 'icons/icon-192.png', 'icons/icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('troopline-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request, { cache: 'no-cache' }).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      // Only into a cache that still stands: a worker being replaced must not bring its cache back.
      caches.has(CACHE).then((kept) => kept && caches.open(CACHE).then((c) => c.put(request, copy)));
    }
    return response;
  }).catch(() => caches.open(CACHE).then((c) => c.match(request, { ignoreSearch: true }))
    .then((hit) => hit || Response.error())));
});
