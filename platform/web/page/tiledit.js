// The page's side of the browser backend (platform/web/web_backend.cpp): the
// text screen, the canvas, the speaker, the waits, and the program's folder
// in the browser's storage with "Open a set" and "Download".
'use strict';

const Folder = '/tiledit';
const SeedFolder = '/seed';
const byId = id => document.getElementById(id);

Module.tiledit = {
  readyAt: 0,          // performance.now() when the page first took keys
  firstFrameAt: 0,     // ... when the canvas first showed a frame
  syncs: 0,            // writes of the folder to the storage, finished
  dirty: false, syncing: false, waker: null,
  setName: '',
  audio: null, osc: null, gain: null, hz: 0,
  colourNow: 7,

  status(text) { byId('status').textContent = text; },
  // The window's title names the set being edited: Download takes that one.
  // The title marks unsaved edits with " *", and says "- press a key" while
  // the start-up screen waits.
  title(text) {
    document.title = text;
    const named = /^tiledit - (.*?)\.set(?: \*)?(?: - press a key)?$/.exec(text);
    if (named) this.setName = named[1];
  },

  // --- the text screen and the canvas -------------------------------------
  graphics(on) {
    byId('text').classList.toggle('hidden', !!on);
    byId('canvas').classList.toggle('hidden', !on);
    if (!on) byId('arrow').classList.add('hidden');
  },
  write(text) {
    const span = document.createElement('span');
    span.className = 'c' + this.colourNow;
    span.textContent = text;
    byId('text').appendChild(span);
  },
  colour(c) { this.colourNow = c; },
  clear() { byId('text').textContent = ''; },
  present(pointer) {
    if (!this.context) this.context = byId('canvas').getContext('2d');
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, pointer, 320 * 200 * 4);
    this.context.putImageData(new ImageData(pixels, 320, 200), 0, 0);
    if (!this.firstFrameAt) this.firstFrameAt = performance.now();
  },
  arrow(pointer, width, height) {
    const arrow = byId('arrow');
    arrow.width = width;
    arrow.height = height;
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, pointer, width * height * 4).slice();
    arrow.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  },
  cursor(visible, x, y) {
    const arrow = byId('arrow');
    arrow.classList.toggle('hidden', !visible || byId('canvas').classList.contains('hidden'));
    arrow.style.left = (x * 100 / 320) + '%';
    arrow.style.top = (y * 100 / 200) + '%';
  },

  // --- the speaker: silent until the page's first key or click ---------------
  startAudio() {
    if (this.audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    this.audio = new Context();
    this.gain = this.audio.createGain();
    this.gain.gain.value = 0;
    this.gain.connect(this.audio.destination);
    this.osc = this.audio.createOscillator();
    this.osc.type = 'square';
    this.osc.connect(this.gain);
    this.osc.start();
    this.tone(this.hz);
  },
  tone(hz) {
    this.hz = hz;
    if (!this.audio) return;
    const now = this.audio.currentTime;
    // A few milliseconds of ramp: no clicks; the phase runs on.
    if (hz > 0) this.osc.frequency.setValueAtTime(hz, now);
    this.gain.gain.setTargetAtTime(hz > 0 ? 0.06 : 0, now, 0.003);
  },

  // --- waits and the storage ------------------------------------------------
  ready() {
    this.readyAt = performance.now();
    document.body.dataset.ready = '1';
    this.status('Ready: the screen takes the keys.');
    byId('screen').focus();
  },
  // The keyboard entries the page gave the program, the last few, for the
  // page's status line and for anyone looking at the page's workings.
  taken: [],
  took(entry) {
    this.taken.push(entry);
    if (this.taken.length > 64) this.taken.shift();
    this.wake();
  },
  wake() {
    const waker = this.waker;
    this.waker = null;
    if (waker) waker();
  },
  wait(ms) {
    this.sync();
    return new Promise(resolve => {
      let timer = null;
      this.waker = () => { if (timer !== null) clearTimeout(timer); resolve(); };
      // Short waits would be held to a few milliseconds by the timers:
      // they end at the page's next turn instead.
      if (ms >= 0 && ms < 4) this.turn.port2.postMessage(0);
      else if (ms >= 0) timer = setTimeout(() => this.wake(), ms);
    });
  },
  sync() {
    if (!this.dirty || this.syncing) return;
    this.dirty = false;
    this.syncing = true;
    FS.syncfs(false, error => {
      this.syncing = false;
      if (error) this.status('The browser did not store the files: ' + error);
      else ++this.syncs;
      this.sync();
    });
  },
  // Every change of the folder is stored at the program's next wait.
  watchFolder() {
    for (const name of ['close', 'rename', 'unlink', 'rmdir', 'mkdir', 'truncate', 'ftruncate', 'symlink']) {
      const original = FS[name];
      FS[name] = (...args) => { this.dirty = true; return original.apply(FS, args); };
    }
  },
  seed() {
    for (const name of FS.readdir(SeedFolder)) {
      if (name === '.' || name === '..' || FS.analyzePath(Folder + '/' + name).exists) continue;
      FS.writeFile(Folder + '/' + name, FS.readFile(SeedFolder + '/' + name));
      this.dirty = true;
    }
  },

  // --- "Open a set" and "Download" -------------------------------------------
  open(file) {
    const name = file.name.replace(/^.*[\\/]/, '');
    if (!/\.set$/i.test(name) || name.length <= 4) { this.status(name + ': not a .set file'); return; }
    file.arrayBuffer().then(bytes => {
      FS.writeFile(Folder + '/' + name, new Uint8Array(bytes));
      this.dirty = true;
      this.sync();
      const set = name.slice(0, -4);
      const link = document.createElement('a');
      link.href = '?set=' + encodeURIComponent(set);
      link.textContent = 'start with it';
      this.status(name + ' is in the folder: load ' + set + ' in the editor, or ');
      byId('status').appendChild(link);
    });
  },
  download() {
    const name = this.setName + '.set';
    const path = Folder + '/' + name;
    if (!this.setName || !FS.analyzePath(path).exists) { this.status(name + ' is not saved yet'); return; }
    const blob = new Blob([FS.readFile(path)], { type: 'application/octet-stream' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  },
};

Module.tiledit.turn = new MessageChannel();
Module.tiledit.turn.port1.onmessage = () => Module.tiledit.wake();

{
  // ?set=NAME starts with another set; ?set=NAME&recover opens its recovery
  // file, as `tiledit --recover NAME` does.
  const asked = new URLSearchParams(location.search);
  const name = asked.get('set') || 'demo';
  Module.arguments = asked.has('recover') ? ['--recover', name] : [name];
}
Module.print = text => Module.tiledit.write(text + '\n');
Module.printErr = text => Module.tiledit.write(text + '\n');
Module.preRun = Module.preRun || [];
// Two pages would each work on a copy of the folder and store it whole, the
// later one undoing the other's saves: one page of this browser has the
// folder at a time, and another waits until that one is closed. (A page
// served from elsewhere than this machine over plain HTTP has no locks; it
// goes on without.)
function holdFolder(then) {
  if (!navigator.locks) { then(); return; }
  const held = () => { then(); return new Promise(() => {}); };
  navigator.locks.request('tiledit ' + Folder, { ifAvailable: true }, lock => {
    if (lock) return held();
    Module.tiledit.status('tiledit is open in another tab of this browser: close it, and it starts here.');
    navigator.locks.request('tiledit ' + Folder, held);
  });
}
Module.preRun.push(() => {
  FS.mkdir(Folder);
  FS.mount(IDBFS, {}, Folder);
  addRunDependency('storage');
  holdFolder(() => FS.syncfs(true, error => {
    if (error) Module.tiledit.status('The browser gives no storage: ' + error);
    removeRunDependency('storage');
  }));
});
// main runs once the folder is there; it returns through its waits, so it is
// called as an asynchronous function, whose end the page then shows.
Module.noInitialRun = true;
Module.onRuntimeInitialized = () => {
  Module.tiledit.seed();
  Module.tiledit.watchFolder();
  FS.chdir(Folder);
  const args = ['tiledit'].concat(Module.arguments);
  const argv = _malloc((args.length + 1) * 4);
  args.forEach((arg, k) => { HEAPU32[(argv >> 2) + k] = allocateUTF8(arg); });
  HEAPU32[(argv >> 2) + args.length] = 0;
  Promise.resolve(ccall('main', 'number', ['number', 'number'], [args.length, argv], { async: true }))
    .then(code => Module.tiledit.ended(code));
};
Module.tiledit.ended = function (code) {
  // The page's keys are the browser's again.
  JSEvents.removeAllEventListeners();
  this.sync();
  this.status('tiledit has ended (' + code + '). Reload the page to start it again.');
  document.body.dataset.ended = String(code);
};

// The page's controls (the script is loaded with the page, or after it).
const setUpPage = () => {
  byId('open').addEventListener('change', event => {
    if (event.target.files.length) Module.tiledit.open(event.target.files[0]);
    event.target.value = '';
  });
  byId('canvas').addEventListener('contextmenu', event => event.preventDefault());
  byId('download').addEventListener('click', () => Module.tiledit.download());
  for (const type of ['keydown', 'mousedown']) document.addEventListener(type, () => Module.tiledit.startAudio(), true);
  // Whatever is still to be stored goes before the page does, if the browser lets it.
  addEventListener('pagehide', () => Module.tiledit.sync());
  document.addEventListener('visibilitychange', () => { if (document.hidden) Module.tiledit.sync(); });
};
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUpPage);
else setUpPage();

