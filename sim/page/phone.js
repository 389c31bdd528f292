// The page's side of the simulator: it keeps the latest screen from the stream (/api/events) on
// the canvas, turns clicks into taps, drags into scrolls and typing into the field being edited
// (through a real input element laid over it), and sends the home button. Requests go out one at
// a time, in order, so typed characters arrive as they were typed.
"use strict";

(() => {
  const canvas = document.getElementById("display");
  const ctx = canvas.getContext("2d");
  const keys = document.getElementById("keys");
  const offline = document.getElementById("offline");
  const dot = document.getElementById("dot");
  const stateText = document.getElementById("state");

  let screen = null;
  let frameRequested = false;
  let animating = false;

  // Sharp on any display: the backing store follows the device pixel ratio (at least 2).
  const scale = Math.max(2, Math.ceil(window.devicePixelRatio || 1));
  canvas.width = 320 * scale;
  canvas.height = 568 * scale;

  function draw() {
    frameRequested = false;
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
    animating = PhoneDraw.render(ctx, screen, performance.now());
    if (animating) redraw();
  }

  function redraw() {
    if (!frameRequested) {
      frameRequested = true;
      requestAnimationFrame(draw);
    }
  }
  PhoneDraw.onImageLoaded = redraw;

  // Requests, one after another.
  let queue = Promise.resolve();
  function send(path, body) {
    const request = queue.then(() =>
      fetch(path, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) })
        .then((response) => response.json())
        .catch(() => ({ ok: false })));
    queue = request;
    return request;
  }

  // The screen stream.
  function connect() {
    const events = new EventSource("/api/events");
    events.addEventListener("screen", (event) => {
      screen = JSON.parse(event.data);
      document.body.dataset.screenVersion = event.lastEventId;
      redraw();
      followEditing();
    });
    events.onopen = () => {
      offline.hidden = true;
      dot.classList.add("live");
      stateText.textContent = "已连接 " + location.host;
    };
    events.onerror = () => {
      offline.hidden = false;
      dot.classList.remove("live");
      stateText.textContent = "连接中断，重连中…";
    };
  }

  // Typing: the input element sits over the field being edited and sends what changes in it.
  let editing = null;  // { id, value }
  let pendingTyping = 0;

  function findEditing(node) {
    if (!node) return null;
    if (node.firstResponder && node.editable) return node;
    for (const child of node.children || []) {
      const found = findEditing(child);
      if (found) return found;
    }
    return null;
  }

  function shownValue(node) {
    return node.secure ? "•".repeat(node.valueLength || 0) : (node.value || "");
  }

  function followEditing() {
    let field = null;
    if (screen && screen.application && screen.application.front)
      for (const window of screen.windows || []) field = findEditing(window) || field;
    if (!field) {
      if (editing) { editing = null; keys.blur(); keys.style.left = "-1000px"; }
      return;
    }
    const [x, y, w, h] = field.frame;
    Object.assign(keys.style, { left: x + "px", top: y + "px", width: w + "px", height: h + "px",
      fontSize: (field.fontSize || 16) + "px" });
    keys.type = field.secure ? "password" : "text";
    const composing = editing && editing.composing;
    if (!editing || editing.id !== field.id || (!composing && pendingTyping === 0 && keys.value !== shownValue(field))) {
      editing = { id: field.id, value: shownValue(field) };
      keys.value = editing.value;
    }
    if (document.activeElement !== keys) keys.focus({ preventScroll: true });
  }

  function typeChange(previous, next) {
    let common = 0;
    while (common < previous.length && common < next.length && previous[common] === next[common]) common++;
    const erase = [...previous.slice(common)].length;
    const text = next.slice(common);
    if (!erase && !text) return;
    pendingTyping++;
    send("/api/type", { delete: erase, text }).finally(() => { pendingTyping--; });
  }

  // An input method's composition (pinyin on its way to 汉字) goes to the phone only once chosen.
  keys.addEventListener("input", (event) => {
    if (!editing || event.isComposing) return;
    typeChange(editing.value, keys.value);
    editing.value = keys.value;
  });
  keys.addEventListener("compositionend", () => {
    if (!editing) return;
    typeChange(editing.value, keys.value);
    editing.value = keys.value;
  });
  keys.addEventListener("compositionstart", () => { if (editing) editing.composing = true; });
  keys.addEventListener("compositionend", () => { if (editing) editing.composing = false; }, true);
  keys.addEventListener("keydown", (event) => {
    if (event.isComposing) return;
    if (event.key === "Enter") {
      event.preventDefault();
      send("/api/type", { text: "\n" });
    } else if (event.key === "Backspace" && keys.value === "") {
      send("/api/type", { delete: 1 });
    }
  });

  // Touches.
  function pointIn(event) {
    const box = canvas.getBoundingClientRect();
    return { x: (event.clientX - box.left) * 320 / box.width, y: (event.clientY - box.top) * 568 / box.height };
  }

  function inside(point, rect) {
    return point.x >= rect[0] && point.x <= rect[0] + rect[2] && point.y >= rect[1] && point.y <= rect[1] + rect[3];
  }

  function tapAt(point) {
    if (!screen) return;
    if (!screen.application.front) {
      const icon = PhoneDraw.homeIcons(screen.home || []).find((i) => inside(point, i.rect));
      if (icon) send("/api/app", { action: "launch", bundleIdentifier: icon.app.bundleIdentifier });
      return;
    }
    if (screen.keyboard && inside(point, screen.keyboard.frame)) {
      const key = PhoneDraw.keyboardKeys(screen.keyboard.frame).find((k) => inside(point, k.rect));
      if (key && key.erase) send("/api/type", { delete: 1 });
      else if (key && key.text) send("/api/type", { text: key.text });
      keys.focus({ preventScroll: true });
      return;
    }
    send("/api/tap", { x: point.x, y: point.y });
  }

  let press = null;
  canvas.addEventListener("pointerdown", (event) => {
    canvas.setPointerCapture(event.pointerId);
    press = { start: pointIn(event), moved: false };
    event.preventDefault();
  });
  canvas.addEventListener("pointermove", (event) => {
    if (!press) return;
    const p = pointIn(event);
    if (Math.hypot(p.x - press.start.x, p.y - press.start.y) > 6) press.moved = true;
  });
  canvas.addEventListener("pointerup", (event) => {
    if (!press) return;
    const end = pointIn(event);
    const { start, moved } = press;
    press = null;
    if (!moved) tapAt(start);
    else if (screen && screen.application.front)
      send("/api/drag", { x: start.x, y: start.y, dx: end.x - start.x, dy: end.y - start.y });
    if (editing) keys.focus({ preventScroll: true });
  });
  canvas.addEventListener("pointercancel", () => { press = null; });

  // A mouse wheel moves the content as a finger would, in short strokes.
  let wheel = null;
  let pinch = null;
  canvas.addEventListener("wheel", (event) => {
    event.preventDefault();
    if (!screen || !screen.application.front) return;
    const p = pointIn(event);
    // With ctrl held (a touchpad's pinch arrives so too) the wheel zooms, in short strokes.
    if (event.ctrlKey) {
      if (!pinch) {
        pinch = { x: p.x, y: p.y, scale: 1 };
        setTimeout(() => {
          const stroke = pinch;
          pinch = null;
          send("/api/pinch", { x: stroke.x, y: stroke.y, scale: Math.max(0.25, Math.min(4, stroke.scale)) });
        }, 120);
      }
      pinch.scale *= Math.exp(-event.deltaY / 200);
      return;
    }
    if (!wheel) {
      wheel = { x: p.x, y: p.y, dx: 0, dy: 0 };
      setTimeout(() => {
        const stroke = wheel;
        wheel = null;
        send("/api/drag", { x: stroke.x, y: stroke.y, dx: Math.max(-400, Math.min(400, stroke.dx)), dy: Math.max(-400, Math.min(400, stroke.dy)) });
      }, 120);
    }
    wheel.dx -= event.deltaX;
    wheel.dy -= event.deltaY;
  }, { passive: false });

  document.getElementById("home").addEventListener("click", () => {
    if (!screen) return;
    send("/api/app", { action: screen.application.front ? "background" : "foreground" });
  });

  // The device: photos for the album (the pickers offer them) and the camera's facts.
  const deviceState = document.getElementById("device-state");
  function showDevice(answer) {
    if (!answer || answer.ok === false) {
      deviceState.textContent = (answer && answer.error) || "设置失败";
      return;
    }
    if (answer.cameraAuthorization) {
      document.getElementById("camera-authorization").value = answer.cameraAuthorization;
      document.getElementById("camera-available").checked = answer.cameraAvailable;
    }
    const photos = answer.photos !== undefined ? answer.photos : answer.count;
    if (photos !== undefined) deviceState.textContent = "相册中有 " + photos + " 张照片";
  }
  document.getElementById("add-photo").addEventListener("change", (event) => {
    for (const file of event.target.files) {
      const reader = new FileReader();
      reader.onload = () => {
        const base64 = String(reader.result).replace(/^data:[^,]*,/, "");
        send("/api/photos", { image: base64 }).then(showDevice);
      };
      reader.readAsDataURL(file);
    }
    event.target.value = "";
  });
  document.getElementById("camera-authorization").addEventListener("change", (event) => {
    send("/api/device", { cameraAuthorization: event.target.value }).then(showDevice);
  });
  document.getElementById("camera-available").addEventListener("change", (event) => {
    send("/api/device", { cameraAvailable: event.target.checked }).then(showDevice);
  });
  fetch("/api/device").then((response) => response.json()).then(showDevice).catch(() => {});

  // Natter, the counterpart the application shares to: deleting it shows how sharing fails.
  const natterInstalled = document.getElementById("natter-installed");
  function showNatter(answer) {
    if (!answer || answer.ok === false) {
      deviceState.textContent = (answer && answer.error) || "设置失败";
      return;
    }
    natterInstalled.checked = !!answer.installed;
  }
  natterInstalled.addEventListener("change", (event) => {
    send("/api/counterparts/natter", { installed: event.target.checked }).then(showNatter);
  });
  fetch("/api/counterparts/natter").then((response) => response.json()).then(showNatter).catch(() => {});

  // KW, the counterpart the KW library shares to: deleting it or giving it an older profile shows
  // how the library falls back.
  const kwInstalled = document.getElementById("kw-installed");
  const kwProfile = document.getElementById("kw-profile");
  function showKW(answer) {
    if (!answer || answer.ok === false) {
      deviceState.textContent = (answer && answer.error) || "设置失败";
      return;
    }
    kwInstalled.checked = !!answer.installed;
    if (answer.profile) kwProfile.value = answer.profile;
  }
  kwInstalled.addEventListener("change", (event) => {
    send("/api/counterparts/kw", { installed: event.target.checked }).then(showKW);
  });
  kwProfile.addEventListener("change", (event) => {
    send("/api/counterparts/kw", { profile: event.target.value }).then(showKW);
  });
  fetch("/api/counterparts/kw").then((response) => response.json()).then(showKW).catch(() => {});

  // The KW browser, where the KW library's browser share opens while KW is deleted: its profile
  // decides which of its schemes the library finds; "未安装" deletes it.
  const kwBrowserProfile = document.getElementById("kwbrowser-profile");
  function showKWBrowser(answer) {
    if (!answer || answer.ok === false) {
      deviceState.textContent = (answer && answer.error) || "设置失败";
      return;
    }
    kwBrowserProfile.value = answer.installed ? answer.profile : "none";
  }
  kwBrowserProfile.addEventListener("change", (event) => {
    const value = event.target.value;
    const body = value === "none" ? { installed: false } : { installed: true, profile: value };
    send("/api/counterparts/kwbrowser", body).then(showKWBrowser);
  });
  fetch("/api/counterparts/kwbrowser").then((response) => response.json()).then(showKWBrowser).catch(() => {});

  PhoneDraw.fontReady().finally(() => {
    connect();
    redraw();
  });
})();
