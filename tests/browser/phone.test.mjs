// Opens the simulator's page in headless chromium and uses the phone as a person would: on the
// simulator's stand-in application it clicks into a field, types, clicks a button, waits for the
// screen to change and uses the home button; on the application (when the simulator has it built
// in) the demo promoter logs in, the home tab comes up with his figures and goods, its last tile
// opens the more page, the hot goods' "更多" the full hot goods list, the product street tab its
// categories and a kind's goods, the customers tile its counts and the list of a period, the
// credit and wallet tiles their signed-in pages, the messages tab shows both lists and a message's
// detail, and the profile tab's pages are visited, with feedback sent with an album photo; with the
// delivery and pickup switch on (a third run), the task screens are visited. Screenshots of each
// step are kept in artifacts/. On the application's screens every demo picture is read through
// the artwork generator's record (the picture names itself in a PNG text chunk; the record says
// what was drawn in it): each must show its name, and each retailer page must show more than a
// line of text.
//
//   node phone.test.mjs path/to/fieldlark [path/to/artwork/record.json]

import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

const fieldlark = process.argv[2];
const recordPath = process.argv[3] || join(fieldlark, "..", "..", "artwork", "record.json");
const artworkRecord = existsSync(recordPath) ? JSON.parse(readFileSync(recordPath, "utf8")) : null;
const scratch = mkdtempSync(join(tmpdir(), "fieldlark-browser-"));
const artifacts = new URL("./artifacts/", import.meta.url).pathname;

function fail(message) {
  throw new Error(message);
}

// Starts the simulator on a free port and answers its address once it prints it.
function startSimulator(extraArguments) {
  const child = spawn(fieldlark, ["--port", "0", "--reset", "--device-dir", join(scratch, "device"), ...extraArguments], {
    stdio: ["ignore", "pipe", "inherit"],
    env: { ...process.env, ASAN_OPTIONS: process.env.ASAN_OPTIONS || "detect_leaks=0" },
  });
  return new Promise((resolve, reject) => {
    let output = "";
    const timer = setTimeout(() => reject(new Error("fieldlark did not start:\n" + output)), 120000);
    child.stdout.on("data", (chunk) => {
      output += chunk;
      const found = output.match(/the phone is at (http:\/\/[0-9.]+:\d+)/);
      if (found) {
        clearTimeout(timer);
        resolve({ child, address: found[1] });
      }
    });
    child.on("exit", (code) => reject(new Error(`fieldlark ended (${code}) before it started:\n${output}`)));
  });
}

function findNode(node, accept) {
  if (!node || typeof node !== "object") return null;
  if (accept(node)) return node;
  for (const child of node.children || []) {
    const found = findNode(child, accept);
    if (found) return found;
  }
  return null;
}

function findInScreen(screen, accept) {
  for (const window of screen.windows || []) {
    const found = findNode(window, accept);
    if (found) return found;
  }
  return null;
}

async function screenOf(page) {
  return page.evaluate(() => fetch("/api/screen").then((r) => r.json()));
}

async function waitForScreen(page, accept, what, seconds = 60) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const screen = await screenOf(page);
    if (accept(screen)) return screen;
    if (Date.now() > deadline) {
      // What the phone showed instead is kept for whoever reads the failure.
      writeFileSync(join(artifacts, "failed-screen.json"), JSON.stringify(screen, null, 1));
      await page.screenshot({ path: join(artifacts, "failed-screen.png") });
      fail(`the screen never showed ${what}`);
    }
  }
}

// A person's click at the middle of a view, on the page's canvas.
// The screen as /api/screen gives it shows a screen sliding in or a notice fading out as they
// are; the phone drops a touch that comes during a transition, as a person's phone does. A person
// waits until the screen holds still before the next click, and so does this test.
async function waitForStill(page, seconds = 60) {
  const deadline = Date.now() + seconds * 1000;
  let last = JSON.stringify(await screenOf(page));
  for (;;) {
    await page.waitForTimeout(200);
    const now = JSON.stringify(await screenOf(page));
    if (now === last) return;
    if (Date.now() > deadline) fail("the screen never held still");
    last = now;
  }
}

async function stillScreenOf(page) {
  await waitForStill(page);
  return screenOf(page);
}

// A screen that holds still with nothing `unwanted` on it. Banners take their turns, and between
// one sliding out and the next sliding in the screen briefly shows none: only a still screen
// without one says they have all gone.
async function stillScreenWithout(page, unwanted, what, seconds = 90) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const screen = await stillScreenOf(page);
    if (!findInScreen(screen, unwanted)) return screen;
    if (Date.now() > deadline) fail(`${what} never went`);
  }
}

async function clickNode(page, node) {
  await waitForStill(page);
  const box = await page.locator("#display").boundingBox();
  const [x, y, w, h] = node.frame;
  await page.mouse.click(box.x + (x + w / 2) * box.width / 320, box.y + (y + h / 2) * box.height / 568);
}

// A person's click at a point of the phone's screen (window points).
async function clickPoint(page, x, y) {
  await waitForStill(page);
  const box = await page.locator("#display").boundingBox();
  await page.mouse.click(box.x + x * box.width / 320, box.y + y * box.height / 568);
}

async function clickIntoField(page, accept, what) {
  const screen = await screenOf(page);
  const field = findInScreen(screen, (n) => n.editable && accept(n));
  if (!field) fail(`no field for ${what} on the screen`);
  await clickNode(page, field);
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === "keys");
  return field;
}

async function clickText(page, text) {
  await waitForStill(page);
  const screen = await screenOf(page);
  const node = findInScreen(screen, (n) => n.text === text && !n.editable);
  if (!node) fail(`nothing shows "${text}"`);
  await clickNode(page, node);
}

const hasText = (text) => (screen) => !!findInScreen(screen, (n) => n.text === text);

// The name a demo picture gives itself: the text of its PNG's "Artwork" tEXt chunk.
function artworkNameOf(bytes) {
  if (bytes.length < 8 || bytes.readUInt32BE(0) !== 0x89504e47) return null;
  for (let at = 8; at + 12 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    if (type === "tEXt") {
      const body = bytes.subarray(at + 8, at + 8 + length);
      const zero = body.indexOf(0);
      if (zero > 0 && body.toString("latin1", 0, zero) === "Artwork") return body.toString("latin1", zero + 1);
    }
    at += 12 + length;
  }
  return null;
}

// What each image the page has fetched names itself, by its address on the control API.
const pictureNames = new Map();

// Every picture the screen shows ({ node, name }), read through the record; a demo picture that
// the record does not know, or whose name the record has empty, fails the test.
async function picturesOf(page, screen, what) {
  const found = [];
  const visit = (node, owner) => {
    if (!node || typeof node !== "object") return;
    if (Array.isArray(node)) {
      for (const item of node) visit(item, owner);
      return;
    }
    const isView = Array.isArray(node.frame) && "class" in node;
    if (typeof node.src === "string" && node.src.startsWith("/api/image/")) found.push({ node: owner, src: node.src });
    for (const [key, value] of Object.entries(node)) {
      if (key === "children") for (const child of value || []) visit(child, child);
      else if (value && typeof value === "object") visit(value, isView ? node : owner);
    }
  };
  for (const window of screen.windows || []) visit(window, window);
  const pictures = [];
  const seen = new Set();
  for (const { node, src } of found) {
    if (seen.has(src)) continue;
    seen.add(src);
    if (!pictureNames.has(src)) {
      const base64 = await page.evaluate((address) => fetch(address).then((r) => r.arrayBuffer()).then((buffer) => {
        let text = "";
        for (const byte of new Uint8Array(buffer)) text += String.fromCharCode(byte);
        return btoa(text);
      }), src);
      pictureNames.set(src, artworkNameOf(Buffer.from(base64, "base64")));
    }
    const name = pictureNames.get(src);
    if (!name) continue;
    if (!artworkRecord) fail(`no artwork record at ${recordPath}`);
    const texts = artworkRecord[name];
    if (!Array.isArray(texts) || !texts.length || !texts[0]) fail(`the picture ${name} on ${what} has no name in the record`);
    pictures.push({ node, name, texts });
  }
  return pictures;
}

// Waits until the screen shows at least `count` demo pictures that name themselves, and answers
// them.
async function waitForPictures(page, what, count = 1, prefix = "") {
  const deadline = Date.now() + 60000;
  for (;;) {
    const pictures = (await picturesOf(page, await screenOf(page), what)).filter((p) => p.name.startsWith(prefix));
    if (pictures.length >= count) {
      console.log(`${what}: ${pictures.length} pictures, e.g. ${pictures[0].name} shows "${pictures[0].texts.join(" / ")}"`);
      return pictures;
    }
    if (Date.now() > deadline) fail(`${what} never showed ${count} pictures${prefix ? " of " + prefix : ""} (${pictures.length})`);
  }
}

// A retailer page in the web view shows more than a line of text: its texts below the bar.
async function expectPageWithContent(page, what, least = 4) {
  const texts = [];
  const visit = (node) => {
    if (!node || typeof node !== "object") return;
    if (typeof node.text === "string" && node.text.trim() && node.frame && node.frame[1] >= 64) texts.push(node.text);
    for (const child of node.children || []) visit(child);
  };
  for (const window of (await screenOf(page)).windows || []) visit(window);
  if (texts.length < least) fail(`${what} shows only ${JSON.stringify(texts)}`);
}

async function loginAsDemoPromoter(page) {
  await waitForScreen(page, hasText("登录"), "the login screen");
  await page.screenshot({ path: join(artifacts, "login.png") });
  await clickIntoField(page, (n) => !n.secure, "the account");
  await page.keyboard.type("demo_promoter");
  await clickIntoField(page, (n) => n.secure, "the password");
  await page.keyboard.type("fieldlark123");
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.secure && n.valueLength === 12), "the typed password");
  await page.screenshot({ path: join(artifacts, "login-typed.png") });
  const screen = await screenOf(page);
  const button = findInScreen(screen, (n) => n.text === "登录" && n.class !== "UILabel" && !n.editable)
    || findInScreen(screen, (n) => n.text === "登录" && n.frame[1] > 100);
  if (!button) fail("no login button");
  await clickNode(page, button);
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.text === "首页" && n.frame[1] > 500), "the home tab", 90);
  await page.screenshot({ path: join(artifacts, "tabs.png") });
}

// The home tab of the demo promoter, its lower half, and the more page its last tile opens.
async function tourHomePage(page) {
  await waitForScreen(page, hasText("王建国"), "the demo promoter's name", 90);
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => /^￥\d+\.\d\d$/.test(n.text || "")), "the hot goods' prices");
  await waitForScreen(page, (s) => !findInScreen(s, (n) => n.class === "NetHUDView" || n.class === "MBProgressHUD"), "the end of the requests");
  await waitForPictures(page, "the home page", 3, "goods/");
  await page.screenshot({ path: join(artifacts, "home-page.png") });

  // A finger drags the page up to the promotions and the banner.
  await waitForStill(page);
  await page.evaluate(() => fetch("/api/drag", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ x: 160, y: 450, dx: 0, dy: -380 }) }));
  await waitForScreen(page, hasText("促销活动"), "the promotions");
  await waitForScreen(page, (s) => !findInScreen(s, (n) => n.image === "default_banner_img" || n.image === "default_act_item_img"),
    "the banner's and the promotion tiles' pictures");
  await waitForPictures(page, "the promotions", 2, "tile/");
  await page.screenshot({ path: join(artifacts, "home-page-promotions.png") });
  await waitForStill(page);
  await page.evaluate(() => fetch("/api/drag", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ x: 160, y: 150, dx: 0, dy: 380 }) }));

  // The last business tile, "更多", opens the more page.
  const screen = await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.text === "更多" && n.frame[1] > 300 && n.frame[1] < 360), "the more tile");
  await clickNode(page, findInScreen(screen, (n) => n.text === "更多" && n.frame[1] > 300 && n.frame[1] < 360));
  await waitForScreen(page, hasText("取货"), "the more page");
  await page.screenshot({ path: join(artifacts, "more-page.png") });

  // Back to the home tab, whose tab bar leads on to the messages.
  const back = findInScreen(await stillScreenOf(page), (n) => n.image === "left_up_button");
  if (!back) fail("no back button on the more page");
  await clickNode(page, back);
  await waitForScreen(page, hasText("王建国"), "the home tab again");
  await waitForScreen(page, (s) => !findInScreen(s, (n) => n.class === "NetHUDView" || n.class === "MBProgressHUD"), "the end of the requests");

  // The tile "佣金" opens the commission overview with the promoter's bound card.
  await clickText(page, "佣金");
  await waitForScreen(page, hasText("已绑定的银行卡"), "the commission overview");
  await waitForScreen(page, (s) => !findInScreen(s, (n) => n.class === "NetHUDView" || n.class === "MBProgressHUD"), "the overview's figures");
  await page.screenshot({ path: join(artifacts, "commission.png") });
  const fromCommission = findInScreen(await stillScreenOf(page), (n) => n.image === "left_up_button");
  if (!fromCommission) fail("no back button on the commission overview");
  await clickNode(page, fromCommission);
  await waitForScreen(page, hasText("王建国"), "the home tab after the commission");
  await waitForScreen(page, (s) => !findInScreen(s, (n) => n.class === "NetHUDView" || n.class === "MBProgressHUD"), "the end of the requests");
}

const noProgress = (s) => !findInScreen(s, (n) => n.class === "NetHUDView" || n.class === "MBProgressHUD");

// The hot goods' "更多" opens the full hot goods list; then the product street tab, its
// categories, and the goods of its first kind.
async function tourHotGoodsAndStreet(page) {
  const more = await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.text === "更多" && n.frame[1] > 380 && n.frame[1] < 500),
    "the hot goods' more button");
  await clickNode(page, findInScreen(more, (n) => n.text === "更多" && n.frame[1] > 380 && n.frame[1] < 500));
  await waitForScreen(page, hasText("热销专区"), "the hot goods list");
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => /^￥\d+\.\d\d$/.test(n.text || "") && n.frame[1] > 100), "the goods' prices");
  await waitForScreen(page, (s) => !findInScreen(s, (n) => n.image === "street_defaultitem"), "the goods' pictures");
  await waitForPictures(page, "the hot goods list", 4, "goods/");
  await page.screenshot({ path: join(artifacts, "hot-goods.png") });
  const back = findInScreen(await stillScreenOf(page), (n) => n.image === "left_up_button");
  if (!back) fail("no back button on the hot goods list");
  await clickNode(page, back);
  await waitForScreen(page, hasText("王建国"), "the home tab again");
  await waitForScreen(page, noProgress, "the end of the requests");

  const tabs = await screenOf(page);
  const street = findInScreen(tabs, (n) => n.text === "栖槐街" && n.frame[1] > 500);
  if (!street) fail("no street tab");
  await clickNode(page, street);
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.class === "QHStreetView"), "the street's kind tiles");
  await waitForScreen(page, noProgress, "the end of the street's request");
  await waitForScreen(page, (s) => !findInScreen(s, (n) => n.image === "user_icon"), "the kinds' pictures");
  await waitForPictures(page, "the street", 4, "icon/kind");
  await page.screenshot({ path: join(artifacts, "street.png") });
  // The first tile of the first category: the topmost, leftmost tile on the screen.
  const tiles = [];
  const collect = (node) => {
    if (!node || typeof node !== "object") return;
    if (node.class === "QHStreetView") tiles.push(node);
    for (const child of node.children || []) collect(child);
  };
  for (const window of (await screenOf(page)).windows || []) collect(window);
  tiles.sort((a, b) => a.frame[1] - b.frame[1] || a.frame[0] - b.frame[0]);
  if (!tiles.length) fail("no kind tile on the street");
  await clickNode(page, tiles[0]);
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.class === "GoodsView"), "the first kind's goods");
  await waitForScreen(page, hasText("山货特产"), "the kind's name as the title");
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => /^￥ \d+\.\d\d$/.test(n.text || "")), "the goods' prices");
  await waitForScreen(page, noProgress, "the end of the goods' request");
  await waitForPictures(page, "the kind's goods", 4, "goods/");
  await page.screenshot({ path: join(artifacts, "street-goods.png") });
}

// The customers tile: the three counts, the list of all customers with its total, the title's
// drop-down of the periods, and the list of this month's customers.
async function tourCustomers(page) {
  await clickText(page, "我的客户");
  await waitForScreen(page, hasText("客户总数（个）"), "the customers overview");
  await waitForScreen(page, noProgress, "the counts' request");
  await waitForScreen(page, hasText("57"), "the count of all customers");
  await page.screenshot({ path: join(artifacts, "customers.png") });

  await clickText(page, "客户总数（个）");
  await waitForScreen(page, hasText("数量 (个)"), "the customer list");
  await waitForScreen(page, noProgress, "the list's first page");
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/.test(n.text || "")),
    "the customers' registration dates");
  await page.screenshot({ path: join(artifacts, "customer-list.png") });

  await clickText(page, "全部");
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.image === "pullUp_icon"), "the periods' drop-down");
  await page.screenshot({ path: join(artifacts, "customer-periods.png") });
  await clickText(page, "本月新增");
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.image === "pullDown_icon"), "the closed drop-down");
  await waitForScreen(page, noProgress, "the month's first page");
  await page.screenshot({ path: join(artifacts, "customer-list-month.png") });

  for (const what of ["the customer list", "the customers overview"]) {
    const back = findInScreen(await stillScreenOf(page), (n) => n.image === "left_up_button");
    if (!back) fail(`no back button on ${what}`);
    await clickNode(page, back);
    await waitForScreen(page, noProgress, `the end of the requests after ${what}`);
  }
  await waitForScreen(page, hasText("王建国"), "the home tab after the customers");
}

// The retailer's pages the home tiles open, signed in: the credit page, whose back button closes
// it, and the wallet page.
async function tourWebPages(page) {
  const backTo = async (what) => {
    // The general page has its own back button; the wallet page the bar's standard back item.
    const back = findInScreen(await stillScreenOf(page), (n) => n.image === "left_up_button");
    if (back) await clickNode(page, back);
    else await clickPoint(page, 25, 42);
    await waitForScreen(page, hasText("王建国"), "the home tab again");
    await waitForScreen(page, (s) => !findInScreen(s, (n) => n.class === "NetHUDView" || n.class === "MBProgressHUD"), "the end of the requests");
  };
  await clickText(page, "乡村粟信");
  await waitForScreen(page, hasText("已登录：王建国"), "the signed-in credit page");
  await waitForScreen(page, hasText("农村金融"), "the credit page's title");
  await waitForScreen(page, hasText("乡村粟信"), "the credit page's heading");
  await expectPageWithContent(page, "the credit page");
  await page.screenshot({ path: join(artifacts, "web-credit-page.png") });
  await backTo("the credit page");

  await clickText(page, "润囊");
  await waitForScreen(page, hasText("已登录：王建国"), "the signed-in wallet page");
  await waitForScreen(page, hasText("我的钱包"), "the wallet page's title");
  await waitForScreen(page, hasText("润囊"), "the wallet page's heading");
  await expectPageWithContent(page, "the wallet page");
  await page.screenshot({ path: join(artifacts, "web-wallet-page.png") });
  await backTo("the wallet page");

  await clickText(page, "充值");
  await waitForScreen(page, hasText("手机话费充值"), "the signed-in recharge page");
  await waitForScreen(page, hasText("话费充值"), "the recharge page's title");
  await expectPageWithContent(page, "the recharge page");
  await page.screenshot({ path: join(artifacts, "web-recharge-page.png") });
  await backTo("the recharge page");

  // The promotion links from their home tile: both links and the phone link's QR image.
  await clickText(page, "推广链接");
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => /\/m\/tg\//.test(n.text || "")), "the promotion links");
  await waitForScreen(page, noProgress, "the end of the links request");
  await page.screenshot({ path: join(artifacts, "links-page.png") });
  // Shared to Natter's moments: Natter comes to the front with the message, sends it, and the
  // application shows its success.
  await clickText(page, "纳特动态圈");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.counterpart.natter" && !!findInScreen(s, (n) => n.text === "分享到动态圈"), "Natter's share screen");
  await waitForScreen(page, hasText("注册栖槐账号，畅享正品网购生活"), "the shared message in Natter");
  await page.screenshot({ path: join(artifacts, "natter-share.png") });
  await clickText(page, "发送");
  await waitForScreen(page, (s) => s.alert && s.alert.message === "分享成功", "the share's success");
  await waitForStill(page);
  await page.screenshot({ path: join(artifacts, "natter-shared.png") });
  await page.evaluate(() => fetch("/api/alert", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ title: "确定" }) }));
  await waitForScreen(page, (s) => !s.alert, "the alert gone");
  const natter = await page.evaluate(() => fetch("/api/counterparts/natter").then((r) => r.json()));
  if (!natter.installed || natter.messages.length < 1 || natter.messages[0].scene !== 1) fail(`Natter kept no moment: ${JSON.stringify(natter.messages)}`);
  // Shared to a KW friend from the phone link's tile: KW comes to the front with the whole title,
  // the description, the link and the preview picture beside the application's icon, sends it to
  // 李春花 and hands the person back to the application.
  await clickText(page, "KW好友");
  const kwShare = await waitForScreen(page, (s) => s.application.front === "fieldlark.counterpart.kw" && hasText("发送给好友")(s) && hasText("李春花")(s), "KW's friend share");
  for (const text of ["禾岭通", "注册栖槐账号，畅享正品网购生活", "网购上栖槐，省钱又轻松，正品行货，品质保证！"]) {
    if (!findInScreen(kwShare, (n) => n.text === text)) fail(`KW's share does not show "${text}"`);
  }
  const kwPictures = [];
  const collectPictures = (node) => {
    if (!node || typeof node !== "object") return;
    if (typeof node.src === "string" && node.src.startsWith("/api/image/")) kwPictures.push(node.src);
    for (const value of Object.values(node)) collectPictures(value);
  };
  collectPictures(kwShare.windows || []);
  if (kwPictures.length < 2) fail(`KW's share shows ${kwPictures.length} pictures, not the icon and the preview`);
  await waitForStill(page);
  await page.screenshot({ path: join(artifacts, "kw-share.png") });
  await clickText(page, "李春花");
  await clickText(page, "发送");
  await waitForScreen(page, hasText("返回禾岭通"), "KW's sent page");
  await page.screenshot({ path: join(artifacts, "kw-sent.png") });
  await clickText(page, "返回禾岭通");
  await waitForScreen(page, (s) => s.application.front !== "fieldlark.counterpart.kw" && !!findInScreen(s, (n) => /\/m\/tg\//.test(n.text || "")), "the links page again");
  // Without KW on the phone (deleted with the page's "KW已安装") the same share goes to the web
  // share's page in the KW browser; its "发送" brings the person back to the application.
  const kwChanged = () => page.waitForResponse((r) => r.url().endsWith("/api/counterparts/kw") && r.request().method() === "POST");
  await Promise.all([kwChanged(), page.uncheck("#kw-installed")]);
  await clickText(page, "KW好友");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.counterpart.kwbrowser" && hasText("发送")(s) && hasText("注册栖槐账号，畅享正品网购生活")(s), "the web share's page in the KW browser");
  await waitForStill(page);
  await page.screenshot({ path: join(artifacts, "kw-browser-share.png") });
  await clickText(page, "发送");
  await waitForScreen(page, (s) => s.application.front !== "fieldlark.counterpart.kwbrowser" && !!findInScreen(s, (n) => /\/m\/tg\//.test(n.text || "")), "the links page after the web share");
  await Promise.all([kwChanged(), page.check("#kw-installed")]);
  await backTo("the links page");

  // A hot good's page, signed in, its share panel, and the order page it leads to.
  const hotPrice = (n) => /^￥\d+\.\d\d$/.test(n.text || "") && n.frame[1] > 250 && n.frame[0] >= 0 && n.frame[0] < 300;
  const goods = await waitForScreen(page, (s) => !!findInScreen(s, hotPrice), "a hot good");
  await clickNode(page, findInScreen(goods, hotPrice));
  await waitForScreen(page, hasText("立即购买"), "the item page");
  await waitForScreen(page, hasText("商品详情"), "the item page's title");
  await waitForPictures(page, "the item page", 1, "goods/");
  await expectPageWithContent(page, "the item page");
  await page.screenshot({ path: join(artifacts, "web-item-page.png") });
  await clickText(page, "分享");
  await waitForScreen(page, hasText("选择分享方式"), "the share panel");
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.text === "纳特动态圈" && n.frame[1] < 568 - 100), "the panel slid up");
  await page.screenshot({ path: join(artifacts, "web-share-panel.png") });
  await clickText(page, "取消");
  await waitForScreen(page, (s) => !findInScreen(s, (n) => n.text === "选择分享方式"), "the panel gone");
  await clickText(page, "立即购买");
  await waitForScreen(page, hasText("确认订单"), "the order page");
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => /^合计：￥\d+\.\d\d$/.test(n.text || "")), "the order's total");
  await waitForPictures(page, "the order page", 1, "goods/");
  await expectPageWithContent(page, "the order page");
  await page.screenshot({ path: join(artifacts, "web-order-page.png") });
  // Back on the order page shows the item page again; back there closes the page.
  const fromOrder = findInScreen(await stillScreenOf(page), (n) => n.image === "left_up_button");
  if (!fromOrder) fail("no back button on the order page");
  await clickNode(page, fromOrder);
  await waitForScreen(page, hasText("立即购买"), "the item page again");
  await backTo("the item page");

  // The first promotion tile opens its activity page: its picture, title, text and goods.
  await waitForStill(page);
  await page.evaluate(() => fetch("/api/drag", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ x: 160, y: 450, dx: 0, dy: -380 }) }));
  await waitForScreen(page, hasText("促销活动"), "the promotions");
  const tiles = await waitForPictures(page, "the promotions", 1, "tile/act17");
  await clickNode(page, tiles[0].node);
  await waitForScreen(page, hasText("年货节 满199减100"), "the activity page");
  await waitForPictures(page, "the activity page", 1, "tile/act17");
  await expectPageWithContent(page, "the activity page");
  await page.screenshot({ path: join(artifacts, "web-activity-page.png") });
  // Back on the home page, still scrolled to its promotions; then up to its top again.
  const fromActivity = findInScreen(await stillScreenOf(page), (n) => n.image === "left_up_button");
  if (!fromActivity) fail("no back button on the activity page");
  await clickNode(page, fromActivity);
  await waitForScreen(page, hasText("促销活动"), "the promotions again");
  await waitForScreen(page, noProgress, "the end of the requests");
  await waitForStill(page);
  await page.evaluate(() => fetch("/api/drag", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ x: 160, y: 150, dx: 0, dy: 380 }) }));
  await waitForScreen(page, hasText("王建国"), "the home tab's top");
}

// The messages tab after the login: both lists with their badges, then a message's detail.
async function tourMessages(page) {
  const shot = (name) => page.screenshot({ path: join(artifacts, `messages-${name}.png`) });
  const onScreen = (text) => (screen) => !!findInScreen(screen, (n) => n.text === text && n.frame[0] >= 0 && n.frame[0] < 320);
  const screen = await screenOf(page);
  const tab = findInScreen(screen, (n) => n.text === "消息" && n.frame[1] > 500);
  if (!tab) fail("no messages tab");
  await clickNode(page, tab);
  await waitForScreen(page, onScreen("关于调整乡村推广员佣金结算时间的通知"), "the company notices");
  await shot("notices");
  // The container's bar draws its titles: "系统消息" is clicked where it is drawn.
  await clickPoint(page, 240, 64 + 22);
  await waitForScreen(page, onScreen("您的结算单已生成"), "the system messages");
  await shot("system");
  await clickText(page, "账号安全提醒");
  await waitForScreen(page, hasText("消息详情"), "the message detail");
  await shot("detail");
}

// The simulator's own application, installed while the real one is not built in.
async function greetWithStandIn(page) {
  await waitForScreen(page, hasText("问候"), "the stand-in application");
  await page.screenshot({ path: join(artifacts, "stand-in.png") });
  await clickIntoField(page, (n) => n.placeholder === "名字", "the name");
  await page.keyboard.type("小李");
  await page.keyboard.type("x");
  await page.keyboard.press("Backspace");
  await waitForScreen(page, hasText("小李"), "the typed name");
  await page.screenshot({ path: join(artifacts, "stand-in-typed.png") });
  await clickText(page, "问候");
  await waitForScreen(page, hasText("你好，小李！"), "the greeting");
  await page.screenshot({ path: join(artifacts, "stand-in-greeted.png") });

  // The home button leaves for the home screen and comes back to the same screen.
  await page.click("#home");
  await waitForScreen(page, (s) => s.application.front === null, "the home screen");
  await page.screenshot({ path: join(artifacts, "home.png") });
  await page.click("#home");
  await waitForScreen(page, hasText("你好，小李！"), "the application again");
}

// The stand-in's widget gallery: each screen as a person reaches it by clicks, kept as a screenshot.
async function tourGallery(page) {
  const shot = (name) => page.screenshot({ path: join(artifacts, `gallery-${name}.png`) });
  const open = async (row, shown) => {
    await clickText(page, row);
    await waitForScreen(page, hasText(shown), `the screen of "${row}"`);
  };
  const back = async () => {
    await clickText(page, "部件");
    await waitForScreen(page, hasText("提示与评分"), "the gallery's rows");
  };

  await clickText(page, "部件");
  await waitForScreen(page, hasText("标签容器"), "the gallery's rows");
  await shot("rows");

  await open("标签容器", "待交接的包裹 1");
  await shot("tabs");
  // The bar draws its titles: the second of three tabs is clicked where it is drawn.
  await clickPoint(page, 160, 64 + 22);
  await waitForScreen(page, hasText("当前标签：1"), "the second tab");
  await shot("tabs-second");
  await back();

  await open("滑动标签", "热销商品 1");
  await shot("slider");
  await clickText(page, "促销活动");
  await waitForScreen(page, hasText("促销活动 1"), "the second list");
  await shot("slider-second");
  await back();

  await open("轮播", "第 1 页");
  await shot("carousel");
  await clickPoint(page, 160, 64 + 50);
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => /^上次点击：序号 \d$/.test(n.text || "")), "the tapped page's index");
  await shot("carousel-tapped");
  await back();

  await open("弹出面板", "分享");
  await clickText(page, "分享");
  await waitForScreen(page, hasText("分享到"), "the share panel");
  await shot("popup");
  await clickPoint(page, 172 + 25, 390 + 40 + 1 + 25);
  await waitForScreen(page, hasText("已选择：2"), "the chosen item");
  await shot("popup-chosen");
  await back();

  await open("操作表", "选择照片");
  await clickText(page, "选择照片");
  await waitForScreen(page, (s) => !!s.actionSheet, "the action sheet");
  await shot("sheet");
  await page.evaluate(() => fetch("/api/alert", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ title: "拍照" }) }));
  await waitForScreen(page, hasText("选择了：拍照"), "the sheet's choice");
  await back();

  await open("分享与拨号", "点拨号按钮拨打 10086");
  await clickPoint(page, 250 + 27, 64 + 150 + 11);
  await waitForScreen(page, hasText("拨号(1)"), "the dial button's count");
  await shot("share-and-call");
  const system = await page.evaluate(() => fetch("/api/system").then((r) => r.json()));
  if (!system.requests.some((r) => r.handler === "dialler" && r.url === "tel://10086")) fail("the dialler was not asked for 10086");
  await back();

  await open("提示与评分", "评分：2.5");
  await clickText(page, "显示提示");
  await waitForScreen(page, hasText("这是一条提示，两秒后淡出"), "the toast");
  await shot("toast-and-rating");
}

// The profile tab ("我") and every page it opens, reached by clicks, each kept as a screenshot.
async function tourProfile(page) {
  const shot = (name) => page.screenshot({ path: join(artifacts, `profile-${name}.png`) });
  const back = async () => {
    // The navigation bar's back button, at its left end.
    await clickPoint(page, 22, 20 + 22);
    await waitForScreen(page, hasText("王建国"), "the profile again");
    // The profile asks for the person info again on its return, under a progress view.
    await waitForScreen(page, (s) => !findInScreen(s, (n) => n.class === "MBProgressHUD"), "the profile without a progress view");
  };
  const open = async (row, shown) => {
    await clickText(page, row);
    await waitForScreen(page, hasText(shown), `the page of "${row}"`);
  };

  await clickText(page, "我");
  await waitForScreen(page, hasText("王建国"), "the profile's header");
  await waitForScreen(page, (s) => !findInScreen(s, (n) => n.class === "MBProgressHUD"), "the profile without a progress view");
  await waitForScreen(page, hasText("河北省保定市涞水县石亭镇栖槐合作点（HB1306230017）"), "the cooperation point");
  await shot("menu");

  const pages = [
    ["我的信息", "13812340001", "my-info"],
    ["我的合同", "审核状态：已过期", "contracts"],
    ["业务介绍", "推广业务介绍", "business"],
    ["扫码下载禾岭通", "V1.0.0版", "about"],
  ];
  for (const [row, shown, name] of pages) {
    await open(row, shown);
    await shot(name);
    await back();
  }

  // The check's notice fades before the tap's answer (which waits for the screen to settle), so
  // the check is seen in the back-end's log; the C++ end-to-end tests read the notice itself.
  const checks = () => page.evaluate(() => fetch("/api/backend/requests?path=/download/updateClient")
    .then((r) => r.json()).then((r) => r.requests.length));
  const checksBefore = await checks();
  await clickText(page, "检查更新");
  const deadline = Date.now() + 30000;
  while (await checks() <= checksBefore) {
    if (Date.now() > deadline) fail("the update check was not sent");
  }
  await shot("update");

  // Feedback with a photo from the album, which the page's device panel fills.
  for (const size of [[640, 480], [480, 640]]) {
    await page.evaluate((generate) => fetch("/api/photos", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ generate }) }),
      { width: size[0], height: size[1] });
  }
  await open("意见反馈", "请输入您的意见或建议，我们会尽快处理");
  await shot("feedback");
  let screen = await screenOf(page);
  const slot = findInScreen(screen, (n) => n.class === "UIButton" && !n.hidden && n.frame[2] === 65);
  if (!slot) fail("no photo slot on the feedback screen");
  await clickNode(page, slot);
  await waitForScreen(page, (s) => !!s.actionSheet, "the photo source sheet");
  await shot("feedback-sheet");
  await page.evaluate(() => fetch("/api/alert", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ title: "选取现有的" }) }));
  await waitForScreen(page, hasText("照片2张"), "the album picker");
  await shot("album");
  screen = await screenOf(page);
  const photo = findInScreen(screen, (n) => n.class === "UIButton" && n.frame[2] === 77);
  if (!photo) fail("no photo in the album picker");
  await clickNode(page, photo);
  await waitForScreen(page, (s) => !findInScreen(s, (n) => n.text === "照片2张"), "the feedback screen again");
  screen = await screenOf(page);
  const textView = findInScreen(screen, (n) => n.class === "UITextView");
  if (!textView) fail("no text view on the feedback screen");
  await page.evaluate((id) => fetch("/api/type", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ id, text: "很好用" }) }), textView.id);
  await waitForScreen(page, hasText("很好用"), "the typed feedback");
  await shot("feedback-filled");
  screen = await screenOf(page);
  const sendButton = findInScreen(screen, (n) => n.class === "UIButton" && n.frame[1] < 64 && n.frame[0] > 200);
  if (!sendButton) fail("no send button");
  // As with the update check, the success notice fades before the tap answers: the feedback is
  // read back from the back-end.
  await clickNode(page, sendButton);
  const sentBy = Date.now() + 30000;
  for (;;) {
    const sent = await page.evaluate(() => fetch("/api/backend/requests?path=/feedback/submit").then((r) => r.json()));
    if (sent.requests.length > 0) break;
    if (Date.now() > sentBy) fail("the feedback was not sent");
  }
  await shot("feedback-sent");
  await back();

  // The logout button lies under the menu.
  await waitForStill(page);
  await page.evaluate(() => fetch("/api/drag", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ x: 160, y: 400, dx: 0, dy: -300 }) }));
  await clickText(page, "退出登录");
  await waitForScreen(page, (s) => !!s.actionSheet, "the logout sheet");
  await shot("logout-sheet");
}

// Opens an application by its icon on the home screen, as a person does.
async function openFromHome(page, bundleIdentifier, name) {
  await page.click("#home");
  const home = await waitForScreen(page, (s) => s.application.front === null, "the home screen");
  const index = (home.home || []).findIndex((app) => app.bundleIdentifier === bundleIdentifier);
  if (index < 0) fail(`the home screen shows no ${name}`);
  await clickPoint(page, 16 + (index % 4) * 76 + 30, 48 + Math.floor(index / 4) * 96 + 30);
}

// "纳特接口" from the home screen's icon: a payment through Natter and its answer on "结果", the
// list's last rows and one statistics operation, then the official-account page Natter shows.
async function tourNatterDemo(page) {
  await openFromHome(page, "fieldlark.simulator.natterdemo", "纳特接口");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.simulator.natterdemo" && hasText("纳特登录")(s), "纳特接口's list");
  await page.screenshot({ path: join(artifacts, "natter-demo.png") });
  await clickText(page, "支付");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.counterpart.natter" && hasText("确认支付")(s), "Natter's payment");
  await page.screenshot({ path: join(artifacts, "natter-demo-pay.png") });
  await clickText(page, "支付");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.simulator.natterdemo" && hasText("PayResp")(s), "the payment's answer");
  await page.screenshot({ path: join(artifacts, "natter-demo-result.png") });
  await clickText(page, "纳特接口");
  await waitForScreen(page, hasText("纳特登录"), "纳特接口's list again");
  // The last rows lie below the fold: a person drags the list up to them.
  await waitForStill(page);
  await page.evaluate(() => fetch("/api/drag", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ x: 160, y: 450, dx: 0, dy: -380 }) }));
  await waitForScreen(page, (s) => hasText("统计")(s) && hasText("公众号网页")(s), "纳特接口's last rows");
  await page.screenshot({ path: join(artifacts, "natter-demo-end.png") });
  await clickText(page, "统计");
  await waitForScreen(page, hasText("自定义事件"), "the statistics operations");
  await clickText(page, "自定义事件");
  await waitForScreen(page, hasText("demo_custom"), "the custom event's answer");
  await page.screenshot({ path: join(artifacts, "natter-demo-stats.png") });
  await clickText(page, "纳特接口");
  await waitForScreen(page, hasText("公众号网页"), "纳特接口's list, still at its last rows");
  await clickText(page, "公众号网页");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.counterpart.natter" && hasText("extmsg：x&y")(s), "Natter's official-account page");
  await page.screenshot({ path: join(artifacts, "natter-demo-page.png") });
}

// "KW接口" from the home screen's icon: the login through KW's "授权登录", the session in the
// labels above the list, an open-API call's answer under its row, and "结果".
async function tourKWDemo(page) {
  await openFromHome(page, "fieldlark.simulator.kwdemo", "KW接口");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.simulator.kwdemo" && hasText("KW 登录")(s) && hasText("openId: (nil)")(s), "KW接口's list");
  await waitForStill(page);
  await page.screenshot({ path: join(artifacts, "kw-demo.png") });
  await clickText(page, "KW 登录");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.counterpart.kw" && hasText("授权并登录")(s) && hasText("KW接口")(s), "KW's 授权登录");
  await waitForStill(page);
  await page.screenshot({ path: join(artifacts, "kw-demo-sso.png") });
  await clickText(page, "授权并登录");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.simulator.kwdemo" && hasText("callback: zodoruzDidLogin")(s), "the login's answer in KW接口");
  const signedIn = await stillScreenOf(page);
  if (findInScreen(signedIn, (n) => n.text === "openId: (nil)")) fail("KW接口 shows no open id after the login");
  await page.screenshot({ path: join(artifacts, "kw-demo-signed-in.png") });
  await clickText(page, "用户信息");
  await waitForScreen(page, (s) => !!findInScreen(s, (n) => /^answer: retCode 0/.test(n.text || "")), "the user information's answer");
  await clickText(page, "结果");
  await waitForScreen(page, (s) => hasText("zodoruzDidLogin")(s) && !!findInScreen(s, (n) => /^retCode 0/.test(n.text || "")), "KW接口's 结果");
  await waitForStill(page);
  await page.screenshot({ path: join(artifacts, "kw-demo-results.png") });

  // With KW "basic" (set with the page's "KW版本"), which cannot take the request, the login
  // opens the open platform's login page in the library's own window.
  await clickText(page, "KW接口");
  await waitForScreen(page, hasText("退出"), "KW接口's list again");
  await clickText(page, "退出");
  await waitForScreen(page, hasText("callback: zodoruzDidLogout"), "the logout");
  const kwChanged = () => page.waitForResponse((r) => r.url().endsWith("/api/counterparts/kw") && r.request().method() === "POST");
  await Promise.all([kwChanged(), page.selectOption("#kw-profile", "basic")]);
  await clickText(page, "KW 登录");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.simulator.kwdemo" && hasText("授权并登录")(s) && hasText("关闭")(s), "the library's login window");
  await waitForStill(page);
  await page.screenshot({ path: join(artifacts, "kw-demo-web-login.png") });
  await clickText(page, "授权并登录");
  await waitForScreen(page, (s) => hasText("callback: zodoruzDidLogin")(s) && !hasText("授权并登录")(s), "the web login's answer");
  await Promise.all([kwChanged(), page.selectOption("#kw-profile", "full")]);

  // "设置头像": a photo from the album (the row saves two demo photos into an empty one) framed in
  // the library's head-image editor; "选取" sets it as the KW user's face.
  await scrollToText(page, "设置头像");
  await clickText(page, "设置头像");
  await waitForScreen(page, hasText("2 Photos"), "the album picker");
  const photo = findInScreen(await stillScreenOf(page), (n) => n.class === "UIButton" && n.frame[2] === 77);
  if (!photo) fail("no photo in the album picker");
  await clickNode(page, photo);
  await waitForScreen(page, (s) => hasText("选取")(s) && hasText("移动和缩放")(s), "the head-image editor");
  await waitForStill(page);
  await page.screenshot({ path: join(artifacts, "kw-demo-head-editor.png") });
  await clickText(page, "选取");
  await waitForScreen(page, hasText("设置成功"), "the editor's success");
  await page.screenshot({ path: join(artifacts, "kw-demo-head-set.png") });
  await waitForScreen(page, (s) => !hasText("选取")(s) && hasText("设置头像")(s), "the list after the editor");

  // "应用邀请" goes to Orchard, which shows the invitation; "发送" answers the application.
  await scrollToText(page, "应用邀请");
  await clickText(page, "应用邀请");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.counterpart.orchard" && hasText("发送")(s), "Orchard's invitation");
  await waitForStill(page);
  await page.screenshot({ path: join(artifacts, "kw-demo-invitation.png") });
  await clickText(page, "发送");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.simulator.kwdemo" && hasText("应用邀请")(s), "KW接口 after the invitation");

  // The SDK web share from its row at the end of the list: KW's share page in the library's
  // window "分享".
  await scrollToText(page, "SDK网页分享");
  await clickText(page, "SDK网页分享");
  await waitForScreen(page, (s) => hasText("关闭")(s) && hasText("KW接口网页分享")(s) && hasText("发送")(s), "the library's share window");
  await waitForStill(page);
  await page.screenshot({ path: join(artifacts, "kw-demo-sdk-share.png") });
  await clickText(page, "发送");
  await waitForScreen(page, (s) => !hasText("关闭")(s) && hasText("SDK网页分享")(s), "the list after the share");
}

// Drags a long list up, as a person does, until the row showing `text` lies on the screen.
async function scrollToText(page, text) {
  for (let drags = 0; drags < 6; ++drags) {
    const node = findInScreen(await stillScreenOf(page), (n) => n.text === text);
    if (node && node.frame[1] >= 64 && node.frame[1] + node.frame[3] <= 560) return;
    await page.evaluate(() => fetch("/api/drag", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ x: 160, y: 450, dx: 0, dy: -300 }) }));
  }
  fail(`"${text}" never came onto the screen`);
}

async function stopSimulator(simulator) {
  const exited = new Promise((resolve) => simulator.child.once("exit", resolve));
  simulator.child.kill("SIGTERM");
  await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 30000))]);
}

// With the delivery and pickup switch on: the demo promoter's pending pickups arrive with their
// banners, the more page's "送货" shows the tasks to hand over and takes them over, and "取货" lists
// the pending pickups and opens one.
async function tourDeliveryAndPickup(page) {
  const shot = (name) => page.screenshot({ path: join(artifacts, `tasks-${name}.png`) });
  const settled = (s) => !findInScreen(s, (n) => n.class === "NetHUDView" || n.class === "MBProgressHUD");
  const banner = "您有新的待取货订单，请点击查看";
  await waitForScreen(page, hasText(banner), "the banner of a pending pickup", 90);
  await shot("pickup-banner");
  // The four banners take their turns; the tour goes on once they have gone.
  await stillScreenWithout(page, (n) => n.text === banner, "the banners");
  await waitForScreen(page, hasText("王建国"), "the demo promoter's name", 90);
  await waitForScreen(page, settled, "the end of the home page's requests");

  const more = await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.text === "更多" && n.frame[1] > 300 && n.frame[1] < 360), "the more tile");
  await clickNode(page, findInScreen(more, (n) => n.text === "更多" && n.frame[1] > 300 && n.frame[1] < 360));
  await waitForScreen(page, hasText("送货"), "the more page");
  await clickText(page, "送货");
  await waitForScreen(page, hasText("共 8 单"), "the eight tasks to hand over");
  await waitForScreen(page, settled, "the end of the fetch");
  await shot("delivery-handover");
  await clickText(page, "确认交接");
  await waitForScreen(page, (s) => s.alert && s.alert.message === "是否确认交接？", "the hand-over's confirmation");
  await page.evaluate(() => fetch("/api/alert", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ title: "确定" }) }));
  await waitForScreen(page, hasText("完成送货"), "the tasks to deliver");
  await shot("delivery-to-deliver");

  // Back to the home page, on to the pickups. A pickup's banner lies over the navigation bar for
  // a few seconds: a person waits until it has gone before reaching for the back button.
  const back = findInScreen(await stillScreenWithout(page, (n) => n.text === banner, "the banners"), (n) => n.image === "left_up_button");
  if (!back) fail("no back button on the delivery screen");
  await clickNode(page, back);
  // A banner can still arrive with the click and take it: it opens the pickup list over the
  // delivery screen, as it does for a person, who then goes back from there until home.
  let after = await waitForScreen(page, (s) => hasText("王建国")(s) || hasText("待取货")(s) || hasText("完成送货")(s), "the home page again");
  for (let tries = 0; !hasText("王建国")(after) && tries < 3; ++tries) {
    const backAgain = findInScreen(await stillScreenWithout(page, (n) => n.text === banner, "the banners"), (n) => n.image === "left_up_button");
    if (!backAgain) fail("no back button on the way home");
    await clickNode(page, backAgain);
    after = await waitForScreen(page, (s) => hasText("王建国")(s) || hasText("待取货")(s) || hasText("完成送货")(s), "the home page again");
  }
  if (!hasText("王建国")(after)) fail("never came back to the home page");
  await waitForScreen(page, settled, "the end of the home page's requests");
  const moreAgain = await waitForScreen(page, (s) => !!findInScreen(s, (n) => n.text === "更多" && n.frame[1] > 300 && n.frame[1] < 360), "the more tile");
  await clickNode(page, findInScreen(moreAgain, (n) => n.text === "更多" && n.frame[1] > 300 && n.frame[1] < 360));
  await waitForScreen(page, hasText("取货"), "the more page");
  await clickText(page, "取货");
  const pickups = await waitForScreen(page, (s) => !!findInScreen(s, (n) => /^取件单号 :  /.test(n.text || "")), "the pending pickups");
  await shot("pickup-list");
  await clickNode(page, findInScreen(pickups, (n) => /^取件单号 :  /.test(n.text || "")));
  await waitForScreen(page, hasText("完成取件"), "the pickup's detail");
  await shot("pickup-detail");
}

// One run: a fresh simulator and a fresh browser, the page opened, then `use`.
async function withPhone(extraArguments, use) {
  let simulator;
  let context;
  pictureNames.clear();
  try {
    simulator = await startSimulator(extraArguments);
    context = await chromium.launchPersistentContext(join(scratch, "chromium"), {
      executablePath: "/usr/bin/chromium",
      headless: true,
      viewport: { width: 900, height: 860 },
      args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage"],
    });
    const page = context.pages()[0] || await context.newPage();
    page.setDefaultTimeout(60000);
    await page.goto(simulator.address);
    await page.waitForFunction(() => document.body.dataset.screenVersion !== undefined);
    await use(page, await screenOf(page));
  } finally {
    if (context) await context.close();
    if (simulator) await stopSimulator(simulator);
    rmSync(join(scratch, "chromium"), { recursive: true, force: true });
  }
}

try {
  await withPhone(["--stand-in-app"], async (page) => {
    await greetWithStandIn(page);
    await tourGallery(page);
    await tourNatterDemo(page);
    await tourKW(page);
    await tourKWDemo(page);
  });
  await withPhone([], async (page, screen) => {
    if (screen.application.bundleIdentifier === "fieldlark.simulator.standin") return;
    await loginAsDemoPromoter(page);
    await tourHomePage(page);
    await tourCustomers(page);
    await tourWebPages(page);
    await tourHotGoodsAndStreet(page);
    await tourMessages(page);
    await tourProfile(page);
  });
  await withPhone(["--delivery-pickup"], async (page, screen) => {
    if (screen.application.bundleIdentifier === "fieldlark.simulator.standin") return;
    await loginAsDemoPromoter(page);
    await tourDeliveryAndPickup(page);
  });
  console.log("browser test passed");
} catch (error) {
  console.error("browser test failed:", error.message);
  process.exitCode = 1;
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

// KW from the home screen: its home shows its signed-in user and the registered applications. Its
// share screen is toured from the application's promotion links, with what the library sends.
async function tourKW(page) {
  await openFromHome(page, "fieldlark.counterpart.kw", "KW");
  await waitForScreen(page, (s) => s.application.front === "fieldlark.counterpart.kw" && hasText("已登记的应用")(s), "KW's home");
  await page.screenshot({ path: join(artifacts, "kw-home.png") });
}
