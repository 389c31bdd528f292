// Draws the phone's screen on a canvas from the description the simulator sends: every view at its
// frame with its colours, corners, border and clipping, what it drew (text lines as the phone laid
// them out, images, paths), layers added by code, and the phone's own furniture: the status bar,
// the keyboard and the home screen. Coordinates are the phone's points.
"use strict";

const PhoneDraw = (() => {
  const FONT = "FieldlarkPhone";
  const images = new Map();
  let onImageLoaded = () => {};

  function image(src) {
    let entry = images.get(src);
    if (!entry) {
      entry = new Image();
      entry.onload = () => onImageLoaded();
      entry.src = src;
      images.set(src, entry);
    }
    return entry.complete && entry.naturalWidth > 0 ? entry : null;
  }

  function roundRect(ctx, x, y, w, h, r) {
    r = Math.max(0, Math.min(r || 0, w / 2, h / 2));
    ctx.beginPath();
    if (r === 0) { ctx.rect(x, y, w, h); return; }
    ctx.moveTo(x + r, y);
    ctx.arcTo(x + w, y, x + w, y + h, r);
    ctx.arcTo(x + w, y + h, x, y + h, r);
    ctx.arcTo(x, y + h, x, y, r);
    ctx.arcTo(x, y, x + w, y, r);
    ctx.closePath();
  }

  function font(size, bold) { return `${bold ? "bold " : ""}${size}px "${FONT}", sans-serif`; }

  // Elements of a path, and their length (for layers that stroke only part of it).
  function path(elements, ox, oy) {
    const p = new Path2D();
    let length = 0, last = null, start = null;
    for (const e of elements) {
      if (e.t === "M") { p.moveTo(ox + e.p[0], oy + e.p[1]); last = start = e.p; }
      else if (e.t === "L") {
        p.lineTo(ox + e.p[0], oy + e.p[1]);
        if (last) length += Math.hypot(e.p[0] - last[0], e.p[1] - last[1]);
        last = e.p;
      } else if (e.t === "A") {
        p.arc(ox + e.c[0], oy + e.c[1], e.r, e.a0, e.a1, !e.cw);
        let sweep = e.cw ? e.a1 - e.a0 : e.a0 - e.a1;
        if (sweep < 0) sweep += 2 * Math.PI;
        length += e.r * sweep;
        last = [e.c[0] + e.r * Math.cos(e.a1), e.c[1] + e.r * Math.sin(e.a1)];
      } else if (e.t === "R") {
        const [x, y, w, h] = e.rect;
        p.rect(ox + x, oy + y, w, h);
        length += 2 * (w + h);
      } else if (e.t === "RR") {
        const [x, y, w, h] = e.rect;
        const r = Math.min(e.r, w / 2, h / 2);
        p.roundRect ? p.roundRect(ox + x, oy + y, w, h, r) : p.rect(ox + x, oy + y, w, h);
        length += 2 * (w + h);
      } else if (e.t === "E") {
        const [x, y, w, h] = e.rect;
        p.ellipse(ox + x + w / 2, oy + y + h / 2, w / 2, h / 2, 0, 0, 2 * Math.PI);
        length += Math.PI * (w + h) / 2;
      } else if (e.t === "Z") {
        p.closePath();
        if (last && start) length += Math.hypot(start[0] - last[0], start[1] - last[1]);
        last = start;
      }
    }
    return { p, length };
  }

  // A template image takes its view's tint: drawn through an offscreen canvas filled with it.
  function tinted(img, tint, w, h) {
    const c = document.createElement("canvas");
    c.width = Math.max(1, Math.round(w * 2));
    c.height = Math.max(1, Math.round(h * 2));
    const t = c.getContext("2d");
    t.drawImage(img, 0, 0, c.width, c.height);
    t.globalCompositeOperation = "source-in";
    t.fillStyle = tint;
    t.fillRect(0, 0, c.width, c.height);
    return c;
  }

  function drawImage(ctx, desc, x, y, w, h) {
    const img = image(desc.src);
    if (!img || w <= 0 || h <= 0) return;
    const source = desc.template && desc.tint ? tinted(img, desc.tint, w, h) : img;
    if (!desc.caps || source !== img) { ctx.drawImage(source, x, y, w, h); return; }
    // Stretchable image: the corners keep their size, the edges and the middle stretch.
    const s = img.naturalWidth / desc.size[0];
    const [top, left, bottom, right] = desc.caps;
    const sx = [0, left * s, img.naturalWidth - right * s, img.naturalWidth];
    const sy = [0, top * s, img.naturalHeight - bottom * s, img.naturalHeight];
    const dx = [x, x + left, x + w - right, x + w];
    const dy = [y, y + top, y + h - bottom, y + h];
    for (let i = 0; i < 3; i++) for (let j = 0; j < 3; j++) {
      const sw = sx[j + 1] - sx[j], sh = sy[i + 1] - sy[i];
      const dw = dx[j + 1] - dx[j], dh = dy[i + 1] - dy[i];
      if (sw > 0 && sh > 0 && dw > 0 && dh > 0) ctx.drawImage(img, sx[j], sy[i], sw, sh, dx[j], dy[i], dw, dh);
    }
  }

  function drawText(ctx, op, ox, oy) {
    ctx.save();
    const [cx, cy, cw, ch] = op.clip;
    ctx.beginPath();
    ctx.rect(ox + cx, oy + cy, cw, ch);
    ctx.clip();
    ctx.textBaseline = "alphabetic";
    ctx.textAlign = "left";
    for (const line of op.lines) for (const run of line.runs) {
      ctx.font = font(run.size, run.bold);
      ctx.fillStyle = run.color;
      ctx.fillText(run.text, ox + line.x + run.x, oy + line.y + line.baseline);
    }
    ctx.restore();
  }

  function drawOps(ctx, ops, ox, oy) {
    for (const op of ops) {
      if (op.op === "rect") {
        ctx.fillStyle = op.color;
        ctx.fillRect(ox + op.rect[0], oy + op.rect[1], op.rect[2], op.rect[3]);
      } else if (op.op === "path") {
        const { p } = path(op.path, ox, oy);
        if (op.fill) { ctx.fillStyle = op.fill; ctx.fill(p); }
        if (op.stroke) { ctx.strokeStyle = op.stroke; ctx.lineWidth = op.lineWidth; ctx.stroke(p); }
      } else if (op.op === "image") {
        drawImage(ctx, op, ox + op.rect[0], oy + op.rect[1], op.rect[2], op.rect[3]);
      } else if (op.op === "text") {
        drawText(ctx, op, ox, oy);
      }
    }
  }

  function drawLayers(ctx, layers, ox, oy, spin, now) {
    for (const layer of layers) {
      const [x, y, w, h] = layer.frame;
      ctx.save();
      ctx.globalAlpha *= layer.opacity;
      if (spin) {
        ctx.translate(ox + x + w / 2, oy + y + h / 2);
        ctx.rotate((now / 1000) * 2 * Math.PI);
        ctx.translate(-(ox + x + w / 2), -(oy + y + h / 2));
      }
      if (layer.backgroundColor) { ctx.fillStyle = layer.backgroundColor; roundRect(ctx, ox + x, oy + y, w, h, layer.cornerRadius); ctx.fill(); }
      if (layer.contents) drawImage(ctx, layer.contents, ox + x, oy + y, w, h);
      if (layer.path) {
        const { p, length } = path(layer.path, ox + x, oy + y);
        if (layer.fill) { ctx.fillStyle = layer.fill; ctx.fill(p); }
        const start = layer.strokeStart || 0, end = layer.strokeEnd === undefined ? 1 : layer.strokeEnd;
        if (layer.stroke && end > start) {
          ctx.strokeStyle = layer.stroke;
          ctx.lineWidth = layer.lineWidth;
          ctx.lineCap = "round";
          if (start > 0 || end < 1) { ctx.setLineDash([length * (end - start), length + 1]); ctx.lineDashOffset = -length * start; }
          ctx.stroke(p);
        }
      }
      if (layer.borderWidth) {
        ctx.strokeStyle = layer.borderColor;
        ctx.lineWidth = layer.borderWidth;
        roundRect(ctx, ox + x + layer.borderWidth / 2, oy + y + layer.borderWidth / 2, w - layer.borderWidth, h - layer.borderWidth, layer.cornerRadius);
        ctx.stroke();
      }
      ctx.restore();
    }
  }

  // What lies under a bar shows through it only blurred, as the phone's bars draw it: a copy of
  // the canvas under the bar goes back blurred before the bar's nearly opaque fill.
  function backdrop(ctx, x, y, w, h, r, blur) {
    const m = ctx.getTransform();
    const sx = Math.round(m.a * x + m.e), sy = Math.round(m.d * y + m.f);
    const sw = Math.round(m.a * w), sh = Math.round(m.d * h);
    if (sw <= 0 || sh <= 0) return;
    const copy = document.createElement("canvas");
    copy.width = sw;
    copy.height = sh;
    copy.getContext("2d").drawImage(ctx.canvas, sx, sy, sw, sh, 0, 0, sw, sh);
    ctx.save();
    roundRect(ctx, x, y, w, h, r);
    ctx.clip();
    ctx.filter = `blur(${blur}px)`;
    ctx.drawImage(copy, x, y, w, h);
    ctx.restore();
  }

  // One view and everything inside it. Answers whether something on it moves by itself.
  function drawNode(ctx, node, now) {
    if (!node || !node.frame || node.alpha < 0.01) return false;
    let moving = !!node.spinning;
    const [x, y, w, h] = node.frame;
    // What a view drew is in its bounds' coordinates, which a scroll view moves by its offset.
    const offset = node.scroll ? node.scroll.offset : [0, 0];
    const ox = x - offset[0], oy = y - offset[1];
    const r = node.cornerRadius || 0;
    ctx.save();
    ctx.globalAlpha *= node.alpha;
    // A navigation bar right under the status bar reaches up behind it, as the phone draws it.
    if (node.class === "UINavigationBar" && Math.abs(y - 20) < 0.5 && node.backgroundColor) {
      ctx.fillStyle = node.backgroundColor;
      ctx.fillRect(x, 0, w, 20);
    }
    if (node.backdropBlur) backdrop(ctx, x, y, w, h, r, node.backdropBlur);
    if (node.backgroundColor) { ctx.fillStyle = node.backgroundColor; roundRect(ctx, x, y, w, h, r); ctx.fill(); }
    if (node.clips) { roundRect(ctx, x, y, w, h, r); ctx.save(); ctx.clip(); }
    if (node.contents) drawImage(ctx, node.contents, x, y, w, h);
    if (node.draw) drawOps(ctx, node.draw, ox, oy);
    if (node.layers) drawLayers(ctx, node.layers, ox, oy, node.spinning, now);
    for (const child of node.children || []) moving = drawNode(ctx, child, now) || moving;
    if (node.clips) ctx.restore();
    if (node.borderWidth) {
      const b = node.borderWidth;
      ctx.strokeStyle = node.borderColor;
      ctx.lineWidth = b;
      roundRect(ctx, x + b / 2, y + b / 2, w - b, h - b, Math.max(0, r - b / 2));
      ctx.stroke();
    }
    ctx.restore();
    return moving;
  }

  function statusBar(ctx, bar, light, now) {
    const color = light ? "#fff" : "#000";
    ctx.save();
    ctx.textAlign = "left";
    ctx.fillStyle = color;
    ctx.strokeStyle = color;
    for (let i = 0; i < 5; i++) {
      ctx.beginPath();
      ctx.arc(9 + i * 6.5, 10, 2.6, 0, 2 * Math.PI);
      i < 4 ? ctx.fill() : (ctx.lineWidth = 0.8, ctx.stroke());
    }
    ctx.font = font(12, false);
    ctx.textBaseline = "middle";
    ctx.fillText("fieldlark", 43, 10.5);
    // The network: a Wi-Fi fan, the cellular generation, or nothing in flight mode.
    const network = bar.network || "wifi";
    if (network === "wifi") {
      ctx.lineWidth = 1.4;
      for (let i = 0; i < 3; i++) {
        ctx.beginPath();
        ctx.arc(107, 15, 3 + i * 3, -Math.PI * 0.75, -Math.PI * 0.25);
        ctx.stroke();
      }
    } else if (network !== "offline") {
      ctx.fillText(network, 99, 10.5);
    }
    if (bar.networkActivity) {
      ctx.save();
      ctx.translate(128, 10);
      ctx.rotate((now / 1000) * 2 * Math.PI);
      for (let i = 0; i < 8; i++) {
        ctx.globalAlpha = (i + 1) / 8;
        ctx.fillRect(-0.7, -5, 1.4, 2.8);
        ctx.rotate(Math.PI / 4);
      }
      ctx.restore();
    }
    ctx.font = font(12, true);
    ctx.textAlign = "center";
    ctx.fillText(bar.time || "", 160, 10.5);
    ctx.textAlign = "right";
    ctx.font = font(12, false);
    ctx.fillText("100%", 284, 10.5);
    ctx.lineWidth = 1;
    roundRect(ctx, 288.5, 5.5, 23, 10, 2.5);
    ctx.stroke();
    ctx.fillRect(290.5, 7.5, 19, 6);
    ctx.fillRect(312, 8.5, 1.8, 4);
    ctx.restore();
  }

  const KEY_ROWS = ["qwertyuiop", "asdfghjkl", "zxcvbnm"];

  // The keyboard's keys in window points, for drawing and for taps on them.
  function keyboardKeys(frame) {
    const [kx, ky, kw] = frame;
    const keys = [];
    const keyW = (kw - 6) / 10, keyH = 39, gap = 6;
    KEY_ROWS.forEach((row, r) => {
      const width = row.length * keyW;
      const left = kx + 3 + (kw - 6 - width) / 2;
      for (let i = 0; i < row.length; i++)
        keys.push({ label: row[i], text: row[i], rect: [left + i * keyW + gap / 2, ky + 11 + r * (keyH + 15), keyW - gap, keyH] });
    });
    const bottom = ky + 11 + 3 * (keyH + 15);
    keys.push({ label: "⇧", rect: [kx + 3, ky + 11 + 2 * (keyH + 15), 36, keyH], special: true });
    keys.push({ label: "⌫", erase: true, rect: [kx + kw - 39, ky + 11 + 2 * (keyH + 15), 36, keyH], special: true });
    keys.push({ label: "123", rect: [kx + 3, bottom, 40, keyH], special: true });
    keys.push({ label: "空格", text: " ", rect: [kx + 46, bottom, kw - 46 - 80, keyH] });
    keys.push({ label: "换行", text: "\n", rect: [kx + kw - 77, bottom, 74, keyH], special: true });
    return keys;
  }

  function keyboard(ctx, frame) {
    const [x, y, w, h] = frame;
    ctx.save();
    ctx.fillStyle = "#d1d5db";
    ctx.fillRect(x, y, w, h);
    ctx.fillStyle = "#b0b5bd";
    ctx.fillRect(x, y, w, 0.5);
    for (const key of keyboardKeys(frame)) {
      const [kx, ky, kw, kh] = key.rect;
      ctx.fillStyle = "#898c91";
      roundRect(ctx, kx, ky + 1, kw, kh, 5); ctx.fill();
      ctx.fillStyle = key.special ? "#adb3bc" : "#fff";
      roundRect(ctx, kx, ky, kw, kh, 5); ctx.fill();
      ctx.fillStyle = "#000";
      ctx.font = font(key.label.length > 1 ? 14 : 20, false);
      ctx.textAlign = "center";
      ctx.textBaseline = "middle";
      ctx.fillText(key.label, kx + kw / 2, ky + kh / 2 + 1);
    }
    ctx.restore();
  }

  // The home screen's icons in window points.
  function homeIcons(apps) {
    return apps.map((app, i) => ({ app, rect: [16 + (i % 4) * 76, 48 + Math.floor(i / 4) * 96, 60, 60] }));
  }

  function home(ctx, apps) {
    const g = ctx.createLinearGradient(0, 0, 320, 568);
    g.addColorStop(0, "#2e6f8e");
    g.addColorStop(0.55, "#5a4e8c");
    g.addColorStop(1, "#b05a7a");
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, 320, 568);
    ctx.fillStyle = "rgba(255,255,255,0.25)";
    ctx.fillRect(0, 472, 320, 96);
    for (const { app, rect } of homeIcons(apps)) {
      const [x, y, w, h] = rect;
      ctx.save();
      ctx.shadowColor = "rgba(0,0,0,0.3)";
      ctx.shadowBlur = 6;
      const ig = ctx.createLinearGradient(0, y, 0, y + h);
      ig.addColorStop(0, "#f0705f");
      ig.addColorStop(1, "#d0402f");
      ctx.fillStyle = ig;
      // An application's own icon, once loaded; until then (or without one) its first letter.
      const icon = app.icon ? image(app.icon) : null;
      roundRect(ctx, x, y, w, h, 13);
      if (icon) {
        // The icon's own rounded corners cast the shadow.
        ctx.drawImage(icon, x, y, w, h);
        ctx.restore();
      } else {
        ctx.fill();
        ctx.restore();
        ctx.fillStyle = "#fff";
        ctx.font = font(30, true);
        ctx.textAlign = "center";
        ctx.textBaseline = "middle";
        ctx.fillText((app.displayName || "?").slice(0, 1), x + w / 2, y + h / 2 + 1);
      }
      ctx.fillStyle = "#fff";
      ctx.textAlign = "center";
      ctx.font = font(11, false);
      ctx.textBaseline = "alphabetic";
      ctx.fillText(app.displayName, x + w / 2, y + h + 16);
      if (app.badge > 0) {
        ctx.fillStyle = "#ff3b30";
        ctx.beginPath();
        ctx.arc(x + w - 2, y + 2, 11, 0, 2 * Math.PI);
        ctx.fill();
        ctx.fillStyle = "#fff";
        ctx.font = font(13, false);
        ctx.textBaseline = "middle";
        ctx.fillText(String(app.badge), x + w - 2, y + 3);
      }
    }
  }

  // The whole screen. Answers whether it should be drawn again soon (something spins).
  function render(ctx, screen, now) {
    ctx.clearRect(0, 0, 320, 568);
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, 320, 568);
    if (!screen) return false;
    const onHome = !screen.application || !screen.application.front;
    let moving = false;
    if (onHome) home(ctx, screen.home || []);
    else for (const window of screen.windows || []) moving = drawNode(ctx, window, now) || moving;
    if (!onHome && screen.keyboard) keyboard(ctx, screen.keyboard.frame);
    const bar = screen.statusBar || {};
    if (onHome || !bar.hidden) statusBar(ctx, bar, onHome || bar.style === "light", now);
    return moving || !!bar.networkActivity;
  }

  return {
    render,
    keyboardKeys,
    homeIcons,
    set onImageLoaded(f) { onImageLoaded = f; },
    fontReady: () => document.fonts.load(font(16, false), "中A"),
  };
})();
