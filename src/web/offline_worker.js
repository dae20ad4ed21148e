// The page's files kept for play without the network. Each build's files live
// in a cache named by the build, filled whole before this worker takes over.
// A page asks for its script, module and worklet under its build's name
// (?build=), and gets that build's files or none, never another's: a page
// that was loading while a newer build took over still loads whole, from the
// build before, which is kept until the build after the newer one replaces
// it. The page itself (index.html) is always the newest build's.
// build_offline.cmake writes the build's name and its files below.
var build = '@BUILD@';
var files = [@FILES@];
var cacheName = 'bounzer-' + build;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(cacheName).then(function (cache) {
    // Past the browser's own cache: a build's files come from the server as they are now.
    return cache.addAll(files.map(function (file) { return new Request(file, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

// The newest build and the one before it stay; older ones go.
self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    var builds = names.filter(function (name) { return name.indexOf('bounzer-') === 0 && name !== cacheName; });
    return Promise.all(builds.slice(0, -1).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin) return;
  var scope = new URL(self.registration.scope);
  var name = url.pathname.slice(scope.pathname.length);
  // The page under any query (?join=, ?step) is the same page.
  if (request.mode === 'navigate' || name === '') name = 'index.html';
  if (files.indexOf(name) < 0) return;
  var wanted = url.searchParams.get('build') || build;
  event.respondWith(caches.match(name, { cacheName: 'bounzer-' + wanted }).then(function (kept) {
    if (kept) return kept;
    // Another build's file that is kept no more: a failed load, not a mixed one.
    return wanted === build ? fetch(request) : Response.error();
  }));
});
