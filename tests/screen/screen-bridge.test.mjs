// The remote-screen page's bridge script, run under node's test runner with
// a fake noVNC client, document and timers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const source = fs.readFileSync(path.join(root, 'resources', 'app', 'screen-bridge.js'), 'utf8');

function page({ macKeys = true, viewOnly = false, address = 'ws://127.0.0.1:1/', withRFB = true } = {}) {
  const posted = [];
  const timers = [];
  const listeners = [];
  const clients = [];
  const dispatched = [];
  class FakeRFB {
    constructor(target, url, options) {
      this.url = url;
      this.options = { ...options };
      this.keys = [];
      this.pasted = [];
      this.handlers = {};
      this.disconnected = false;
      clients.push(this);
    }
    addEventListener(name, fn) { this.handlers[name] = fn; }
    fire(name, detail) { this.handlers[name]({ detail }); }
    sendKey(keysym, code, down) { this.keys.push([keysym, code, down]); }
    clipboardPasteFrom(text) { this.pasted.push(text); }
    disconnect() { this.disconnected = true; }
  }
  const canvas = { dispatchEvent: (e) => dispatched.push(e) };
  const context = {
    window: {},
    document: {
      getElementById: () => ({}),
      querySelector: (s) => (s === '#screen canvas' ? canvas : null),
      addEventListener: (type, fn, capture) => listeners.push({ type, fn, capture }),
    },
    setTimeout: (fn, ms) => timers.push({ fn, ms }),
    MouseEvent: class { constructor(type, init) { Object.assign(this, init, { type }); } },
    WheelEvent: class { constructor(type, init) { Object.assign(this, init, { type }); } },
    String,
    Math,
    Object,
  };
  context.window.webkit = { messageHandlers: { pelmar: { postMessage: (m) => posted.push({ ...m }) } } };
  if (withRFB) context.RFB = FakeRFB;
  const script = source
    .replace('__PELMAR_MAC_KEYS__', String(macKeys))
    .replace('__PELMAR_VIEW_ONLY__', String(viewOnly))
    .replace('__PELMAR_FOCUS_ON_CLICK__', 'true')
    .replace('__PELMAR_ADDRESS__', JSON.stringify([address]) + '[0]');
  vm.runInNewContext(script, context);
  const logs = () => posted.filter((m) => m.log).map((m) => m.log);
  return { context, posted, timers, listeners, clients, dispatched, logs, w: context.window };
}

test('a connect sets the options and logs the connected line', () => {
  const p = page({ viewOnly: true });
  const rfb = p.clients[0];
  assert.deepEqual(rfb.options, { shared: true });
  assert.equal(rfb.scaleViewport, true);
  assert.equal(rfb.resizeSession, false);
  assert.equal(rfb.viewOnly, true);
  assert.equal(rfb.background, '#000');
  assert.equal(rfb.focusOnClick, true);
  rfb.fire('connect');
  assert.deepEqual(p.posted.slice(-2), [
    { phase: 'connected' },
    { log: '[PelmarScreen] state=connected status="Connected" dialog=none' },
  ]);
  rfb.fire('clipboard', { text: 'copied' });
  rfb.fire('clipboard', undefined);
  assert.deepEqual(p.posted.slice(-2), [{ clipboard: 'copied' }, { clipboard: '' }]);
});

test('reconnects 1, 2, 3, 4, 5, 5 s apart, at most 20 times, and logs the first failure', () => {
  const p = page();
  for (let i = 0; i < 21; i++) {
    p.clients.at(-1).fire('disconnect', { clean: false });
    if (i === 0) {
      assert.equal(p.logs().at(-1), '[PelmarScreen] state=disconnected status="Failed to connect to server" dialog=none');
      assert.deepEqual(p.posted.at(-1), { phase: 'disconnected' });
    }
    if (i < 20) p.timers.at(-1).fn();
  }
  assert.deepEqual(p.timers.slice(0, 7).map((t) => t.ms), [1000, 2000, 3000, 4000, 5000, 5000, 5000]);
  // The 21st disconnect logs and posts, but schedules nothing.
  assert.equal(p.timers.length, 20);
  assert.deepEqual(p.posted.at(-1), { phase: 'disconnected' });
});

test('after a connect, clean and unclean closes read differently; a closed page never reopens', () => {
  const p = page();
  p.clients[0].fire('connect');
  p.clients[0].fire('disconnect', { clean: true });
  assert.match(p.logs().at(-1), /status="Disconnected"/);
  p.timers.at(-1).fn();
  assert.equal(p.timers.at(-1).ms, 1000);
  p.clients[1].fire('disconnect', { clean: false });
  assert.match(p.logs().at(-1), /status="Something went wrong, connection is closed"/);
  p.clients[1].fire('credentialsrequired');
  assert.equal(p.logs().at(-1), '[PelmarScreen] state=connecting status="" dialog=noVNC_credentials_dlg');
  p.w.pelmarClose();
  assert.equal(p.clients[1].disconnected, true);
  p.timers.at(-1).fn();
  assert.equal(p.clients.length, 2);
});

test('without noVNC the page fails at once', () => {
  const p = page({ withRFB: false });
  assert.deepEqual(p.posted, [
    { phase: 'failed' },
    { log: '[PelmarScreen] noVNC did not start after 5000ms; root class="" scripts=0' },
  ]);
  assert.equal(p.timers.length, 0);
});

function keydown(p, init) {
  const event = {
    metaKey: false, shiftKey: false, key: '', code: '', prevented: false, stopped: false,
    preventDefault() { this.prevented = true; },
    stopImmediatePropagation() { this.stopped = true; },
    ...init,
  };
  for (const l of p.listeners) if (l.type === 'keydown' && l.capture) l.fn(event);
  return event;
}

test('Meta+Shift+Z becomes the Ctrl chord, unseen by noVNC', () => {
  const p = page();
  const rfb = p.clients[0];
  const event = keydown(p, { metaKey: true, shiftKey: true, code: 'KeyZ', key: 'Z' });
  assert.equal(event.prevented, true);
  assert.equal(event.stopped, true);
  assert.deepEqual(rfb.keys, [
    [0xffe7, 'MetaLeft', false], [0xffe8, 'MetaRight', false], [0xffe9, 'AltLeft', false],
    [0xffea, 'AltRight', false], [0xffeb, 'SuperLeft', false], [0xffec, 'SuperRight', false],
    [0xffe3, 'ControlLeft', true], [0xffe1, 'ShiftLeft', true],
    [0x7a, 'KeyZ', true], [0x7a, 'KeyZ', false],
    [0xffe1, 'ShiftLeft', false], [0xffe3, 'ControlLeft', false],
  ]);
  const q = keydown(p, { metaKey: true, code: 'KeyQ', key: 'q' });
  assert.equal(q.stopped, false);
  assert.equal(rfb.keys.length, 12);
  keydown(p, { key: 'ArrowLeft', code: 'ArrowLeft' });
  assert.deepEqual(p.posted.at(-1), { hostKey: 'ArrowLeft' });
});

test('paste keys put the text first; without mac keys they are not there', () => {
  const p = page();
  const rfb = p.clients[0];
  p.w.pelmarPasteKeys('hello', true);
  assert.deepEqual(rfb.pasted, ['hello']);
  assert.deepEqual(rfb.keys.slice(6, 10), [[0xffe3, 'ControlLeft', true], [0xffe1, 'ShiftLeft', true],
    [0x76, 'KeyV', true], [0x76, 'KeyV', false]]);
  p.w.pelmarClipboardIn('');
  assert.deepEqual(rfb.pasted, ['hello']);
  p.w.pelmarClipboardIn('more');
  assert.deepEqual(rfb.pasted, ['hello', 'more']);
  const plain = page({ macKeys: false });
  assert.equal(plain.w.pelmarPasteKeys, undefined);
  assert.equal(plain.listeners.length, 0);
});

test('typing maps newlines, Latin-1 and the rest of Unicode', () => {
  const p = page();
  const rfb = p.clients[0];
  p.w.pelmarType('\né€');
  assert.deepEqual(rfb.keys, [[0xff0d, null, undefined], [233, null, undefined], [0x010020ac, null, undefined]]);
});

test('the wheel turns once per 50 pixels, vertical first', () => {
  const p = page();
  const count = (dx, dy) => {
    p.dispatched.length = 0;
    p.w.pelmarWheel(10, 20, dx, dy);
    return p.dispatched.map((e) => [e.deltaX, e.deltaY]);
  };
  assert.deepEqual(count(0, 120), [[0, 50], [0, 50]]);
  assert.deepEqual(count(0, 25), [[0, 50]]);
  assert.deepEqual(count(0, 20), []);
  assert.deepEqual(count(-100, 120), [[0, 50], [0, 50], [-50, 0], [-50, 0]]);
  p.w.pelmarClick(3, 4);
  assert.deepEqual(p.dispatched.slice(-3).map((e) => [e.type, e.buttons]),
    [['mousemove', 0], ['mousedown', 1], ['mouseup', 0]]);
});
