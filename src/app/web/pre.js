// The page side of the browser build, run before the game starts (emcc --pre-js): the game's
// arguments, the save folder kept in IndexedDB, and the hooks the game calls.
(function () {
  var args = ['--content', '/content', '--data-dir', '/save'];
  // The backend is the page's own server unless ?backend=URL names another (which must then let
  // this page's origin in: --allow-origin). ?scene=NAME starts in another scene, as --scene does.
  if (typeof location !== 'undefined') {
    var query = new URLSearchParams(location.search);
    var backend = query.get('backend') || (/^https?:$/.test(location.protocol) ? location.origin : '');
    if (backend) args.push('--backend', backend);
    var scene = query.get('scene');
    if (scene) args.push('--scene', scene);
  }
  Module['arguments'] = args;

  Module['preRun'] = Module['preRun'] || [];
  // A browser without a GPU rasterises WebGL on the CPU, triangle by triangle: there the game
  // draws with its own span fill into the canvas's pixels, several times faster. ?renderer=NAME
  // names SDL's renderer outright.
  Module['preRun'].push(function () {
    var named = typeof location !== 'undefined' ? new URLSearchParams(location.search).get('renderer') : null;
    if (named) {
      ENV.SDL_RENDER_DRIVER = named;
      return;
    }
    try {
      var gl = document.createElement('canvas').getContext('webgl');
      var info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      var name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : '';
      if (/swiftshader|llvmpipe|softpipe|software/i.test(name)) ENV.SDL_RENDER_DRIVER = 'software';
    } catch (e) {
      // No answer: keep WebGL.
    }
  });
  Module['preRun'].push(function () {
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    // The game starts only once the saved folder is back from IndexedDB.
    addRunDependency('tollivar-save');
    FS.syncfs(true, function (err) {
      if (err) console.warn('tollivar: the saved game could not be read back: ' + err);
      removeRunDependency('tollivar-save');
    });
  });

  // One copy to IndexedDB at a time; a request while one runs makes one more after it.
  var syncing = false;
  var again = false;
  Module.tollivarSyncSaves = function () {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('tollivar: the game could not be saved: ' + err);
      if (Module.onSaved) Module.onSaved(err);
      if (again) {
        again = false;
        Module.tollivarSyncSaves();
      }
    });
  };

  // The game hands itself over once started; the page then saves it whenever it is hidden or
  // closed (a phone's browser may end a hidden tab without another word).
  Module.tollivarStarted = function (game) {
    Module.tollivarGame = game;
    var save = function () {
      Module['_TollivarWebSave'](game);
    };
    window.addEventListener('pagehide', save);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') save();
    });
  };

  Module.tollivarFrames = [];
  Module.tollivarFrame = function (ms, first) {
    if (first && Module.onFirstFrame) Module.onFirstFrame();
    Module.tollivarFrames.push(ms);
    if (Module.tollivarFrames.length > 600) Module.tollivarFrames.shift();
  };
})();
