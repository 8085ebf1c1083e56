(function () {
  var address = __PELMAR_ADDRESS__;
  var viewOnly = __PELMAR_VIEW_ONLY__;
  var focusOnClick = __PELMAR_FOCUS_ON_CLICK__;
  var macKeys = __PELMAR_MAC_KEYS__;
  var rfb = null;
  var closed = false;
  var tries = 0;
  var everConnected = false;

  function post(m) {
    try { window.webkit.messageHandlers.pelmar.postMessage(m); } catch (e) {}
  }
  function state(s, status, dialog) {
    post({ log: "[PelmarScreen] state=" + s + " status=\"" + status + "\" dialog=" + (dialog || "none") });
  }

  function open() {
    if (closed) return;
    if (typeof RFB !== "function") {
      post({ phase: "failed" });
      post({ log: "[PelmarScreen] noVNC did not start after 5000ms; root class=\"\" scripts=0" });
      return;
    }
    state("connecting", "Connecting");
    rfb = new RFB(document.getElementById("screen"), address, { shared: true });
    rfb.scaleViewport = true;
    rfb.resizeSession = false;
    rfb.viewOnly = viewOnly;
    rfb.background = "#000";
    rfb.focusOnClick = focusOnClick;
    rfb.addEventListener("connect", function () {
      tries = 0;
      everConnected = true;
      post({ phase: "connected" });
      state("connected", "Connected");
    });
    rfb.addEventListener("clipboard", function (e) {
      post({ clipboard: (e && e.detail && e.detail.text) || "" });
    });
    rfb.addEventListener("credentialsrequired", function () {
      state("connecting", "", "noVNC_credentials_dlg");
    });
    rfb.addEventListener("disconnect", function (e) {
      var status = !everConnected ? "Failed to connect to server"
        : (e && e.detail && e.detail.clean) ? "Disconnected"
        : "Something went wrong, connection is closed";
      state("disconnected", status);
      post({ phase: "disconnected" });
      if (!closed && tries < 20) {
        tries = tries + 1;
        setTimeout(open, Math.min(1000 * tries, 5000));
      }
    });
  }

  window.pelmarViewOnly = function (v) { if (rfb) rfb.viewOnly = v; };
  window.pelmarClipboardIn = function (t) { if (rfb && t) rfb.clipboardPasteFrom(t); };

  var letters = { KeyA: 0x61, KeyC: 0x63, KeyV: 0x76, KeyX: 0x78, KeyZ: 0x7a };
  var held = [[0xffe7, "MetaLeft"], [0xffe8, "MetaRight"], [0xffe9, "AltLeft"], [0xffea, "AltRight"],
    [0xffeb, "SuperLeft"], [0xffec, "SuperRight"]];
  function chord(code, shift) {
    for (var i = 0; i < held.length; i++) {
      try { rfb.sendKey(held[i][0], held[i][1], false); } catch (e) {}
    }
    rfb.sendKey(0xffe3, "ControlLeft", true);
    if (shift) rfb.sendKey(0xffe1, "ShiftLeft", true);
    rfb.sendKey(letters[code], code, true);
    rfb.sendKey(letters[code], code, false);
    if (shift) rfb.sendKey(0xffe1, "ShiftLeft", false);
    rfb.sendKey(0xffe3, "ControlLeft", false);
  }

  if (macKeys) {
    window.pelmarPasteKeys = function (t, shift) {
      if (!rfb || !rfb.sendKey) return;
      if (t) rfb.clipboardPasteFrom(t);
      chord("KeyV", !!shift);
    };
    document.addEventListener("keydown", function (e) {
      if (!e.metaKey || !Object.prototype.hasOwnProperty.call(letters, e.code) || !rfb || !rfb.sendKey) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      chord(e.code, e.shiftKey);
    }, true);
    document.addEventListener("keydown", function (e) {
      if (e.key === "ArrowUp" || e.key === "ArrowDown" || e.key === "ArrowLeft" || e.key === "ArrowRight")
        post({ hostKey: e.key });
    }, true);
  }

  function key(k, code, down) {
    if (!rfb) return;
    rfb.viewOnly = false;
    rfb.sendKey(k, code || null, down);
  }
  window.pelmarType = function (s) {
    for (var ch of String(s)) {
      var c = ch.codePointAt(0);
      key(c === 10 ? 0xff0d : c < 0x100 ? c : 0x01000000 + c);
    }
  };
  window.pelmarKey = function (k) { key(k); };
  window.pelmarPaste = function (t) {
    if (!rfb) return;
    rfb.viewOnly = false;
    rfb.clipboardPasteFrom(t);
    key(0xffe3, "ControlLeft", true);
    key(0x76, "KeyV");
    key(0xffe3, "ControlLeft", false);
  };
  window.pelmarCopy = function () {
    key(0xffe3, "ControlLeft", true);
    key(0x63, "KeyC");
    key(0xffe3, "ControlLeft", false);
  };

  function canvas() {
    return rfb ? document.querySelector("#screen canvas") : null;
  }
  function mouse(type, x, y, buttons) {
    var c = canvas();
    if (!c) return;
    c.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: y, button: 0, buttons: buttons,
      bubbles: true, cancelable: true, view: window }));
  }
  window.pelmarClick = function (x, y) {
    mouse("mousemove", x, y, 0);
    mouse("mousedown", x, y, 1);
    mouse("mouseup", x, y, 0);
  };
  window.pelmarPointer = function (kind, x, y) {
    if (kind === "down") mouse("mousedown", x, y, 1);
    else if (kind === "up") mouse("mouseup", x, y, 0);
    else mouse("mousemove", x, y, 1);
  };
  window.pelmarWheel = function (x, y, dx, dy) {
    var c = canvas();
    if (!c) return;
    function turn(n, deltaX, deltaY) {
      for (var i = 0; i < n; i++) {
        c.dispatchEvent(new WheelEvent("wheel", { clientX: x, clientY: y, deltaX: deltaX, deltaY: deltaY,
          deltaMode: 0, bubbles: true, cancelable: true }));
      }
    }
    turn(Math.round(Math.abs(dy) / 50), 0, dy > 0 ? 50 : -50);
    turn(Math.round(Math.abs(dx) / 50), dx > 0 ? 50 : -50, 0);
  };
  window.pelmarClose = function () {
    closed = true;
    if (rfb) rfb.disconnect();
  };

  open();
})();
