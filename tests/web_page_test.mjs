// The page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core, the page served from 127.0.0.1. Files go in through the
// file button and by a dropped DataTransfer; what the page offers for
// download must be the native qvlconv's target byte for byte, a file that is
// not a module must be refused in words, the player must play the rebuilt
// module for as long as openmpt123 says it lasts, the page must keep
// working with its server gone, and it must read at 320 and 1920 pixels.
// Any console error, page error or failed request fails the test.
//
// Run by CTest: node --test web_page_test.mjs, with QVL_PAGE_DIR (the built
// page), QVL_NATIVE_DIR (the native commands and tools), QVL_SOURCE_DIR and
// QVL_SCREENSHOT_DIR set.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');
const {unzipSync} = require('fflate');

const pageDir = process.env.QVL_PAGE_DIR;
const nativeDir = process.env.QVL_NATIVE_DIR;
const sourceDir = process.env.QVL_SOURCE_DIR;
const screenshotDir = process.env.QVL_SCREENSHOT_DIR;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'qvlpage-'));
const downloads = path.join(scratch, 'downloads');

const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm', '.txt': 'text/plain'};

function serve(dir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const file = path.join(dir, name.endsWith('/') ? `${name}index.html` : name);
    if (!file.startsWith(dir) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                             'Cache-Control': 'no-cache'});
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The native programs' answers for a file, in a directory of their own.
function nativeTarget(bytes, name) {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  fs.writeFileSync(path.join(dir, name), bytes);
  const run = spawnSync(path.join(nativeDir, 'qvlconv'), [name], {cwd: dir});
  const qvl = path.join(dir, `${name.split('.')[0]}.qvl`);
  return {status: run.status, report: run.stdout.toString('latin1'),
          target: run.status === 0 ? fs.readFileSync(qvl) : null, dir};
}

// openmpt123 is the judge of the song's length; without it the player is
// not tested.
const judge = spawnSync('openmpt123', ['--version']).status === 0 ? {}
                                                                  : {skip: 'openmpt123 is not installed'};

function playerSeconds(module) {
  const info = spawnSync('openmpt123', ['--info', module]).stdout.toString();
  const [, minutes, seconds] = info.match(/^Duration\.*: (\d+):([\d.]+)$/m);
  return Number(minutes) * 60 + Number(seconds);
}

const problems = [];
let server;
let browser;
let page;
let origin;
const files = {};
let exampleSeconds;  // the rebuilt example's length, as openmpt123 says

before(async () => {
  fs.mkdirSync(downloads);
  files.example = fs.readFileSync(path.join(sourceDir, 'examples/example.mod'));
  const largest = path.join(scratch, 'largest.mod');
  assert.equal(spawnSync(path.join(nativeDir, 'make_largest'), [largest]).status, 0);
  files.largest = fs.readFileSync(largest);
  files.notes = Buffer.from('Shopping list: strings, a new amp.\n');
  for (const [name, bytes] of [['largest.mod', files.largest], ['example.mod', files.example],
                               ['notes.txt', files.notes]]) {
    fs.writeFileSync(path.join(scratch, name), bytes);
  }

  server = await serve(pageDir);
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await puppeteer.launch({
    executablePath: process.env.QVL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--autoplay-policy=no-user-gesture-required',
           ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  page = await openPage(`${origin}/`);
});

// A tab with the page at url, ready to convert; whatever goes wrong in it
// is kept in problems.
async function openPage(url) {
  const tab = await browser.newPage();
  tab.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console: ${message.text()}`);
    }
  });
  tab.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  tab.on('requestfailed', (request) => {
    problems.push(`request failed: ${request.url()} ${request.failure().errorText}`);
  });
  const session = await tab.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await tab.goto(url);
  await waitUntilReady(tab);
  return tab;
}

function waitUntilReady(tab) {
  return tab.waitForFunction(
      () => document.getElementById('status').textContent.startsWith('Ready'));
}

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

// The results on the page once there are count of them.
async function waitForResults(count, tab = page) {
  await tab.waitForFunction((n) => document.querySelectorAll('#results > li').length >= n,
                            {}, count);
  return tab.$$('#results > li');
}

async function download(link, name) {
  const file = path.join(downloads, name);
  fs.rmSync(file, {force: true});
  await link.click();
  for (let waited = 0; !fs.existsSync(file); waited += 50) {
    assert.ok(waited < 10000, `no download of ${name}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  // Chromium writes the file under a temporary name, then renames it.
  return fs.readFileSync(file);
}

// Presses Play on a result; the song's length as the player says it.
async function playedSeconds(item) {
  await (await item.$('button.play')).click();
  await item.waitForSelector('.song-length[data-seconds]', {timeout: 20000});
  return Number(await item.$eval('.song-length', (span) => span.dataset.seconds));
}

async function drop(name, bytes, tab = page) {
  await tab.evaluate((fileName, content) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(content)], fileName));
    const zone = document.getElementById('drop-zone');
    zone.dispatchEvent(new DragEvent('dragover', {bubbles: true, dataTransfer: transfer}));
    zone.dispatchEvent(new DragEvent('drop', {bubbles: true, dataTransfer: transfer}));
  }, name, Array.from(bytes));
}

test('files chosen with the button: the largest module first, converted in under 50 ms', async () => {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#choose-files')]);
  await chooser.accept(['largest.mod', 'example.mod', 'notes.txt'].map((n) => path.join(scratch, n)));
  const [largest, example, notes] = await waitForResults(3);

  const milliseconds = Number(await largest.evaluate((item) => item.dataset.convertMs));
  console.log(`first conversion of the largest module (${files.largest.length} bytes) in ` +
              `headless Chromium: ${milliseconds.toFixed(2)} ms`);
  assert.ok(milliseconds < 50, `${milliseconds} ms`);

  for (const [item, bytes, name] of [[largest, files.largest, 'largest.mod'],
                                     [example, files.example, 'example.mod']]) {
    const native = nativeTarget(bytes, name);
    const link = await item.$('a[download]');
    const targetName = await link.evaluate((a) => a.download);
    assert.deepEqual(await download(link, targetName), native.target, name);
    assert.equal(await item.$eval('pre.report', (pre) => pre.textContent), native.report, name);
  }

  const native = nativeTarget(files.notes, 'notes.txt');
  assert.notEqual(native.status, 0);
  assert.equal(await notes.$('a[download]'), null);
  const refusal = native.report.trim().split('\n').pop();
  assert.equal(await notes.$eval('.outcome', (p) => p.textContent), `Not converted: ${refusal}`);
});

test('files dropped on the page, and the zip of all targets', async () => {
  const before = (await page.$$('#results > li')).length;
  const seed = fs.readdirSync(path.join(sourceDir, 'fuzz/corpus/convert'))[0];
  const seedBytes = fs.readFileSync(path.join(sourceDir, 'fuzz/corpus/convert', seed));
  await drop('dropped.mod', seedBytes);
  await drop('not a module.mod', files.notes);
  const items = await waitForResults(before + 2);
  const dropped = nativeTarget(seedBytes, 'dropped.mod');
  const droppedLink = await items[before].$('a[download]');
  if (dropped.target) {
    assert.deepEqual(await download(droppedLink, 'dropped.qvl'), dropped.target);
  } else {
    assert.equal(droppedLink, null);
  }
  assert.match(await items[before + 1].$eval('.outcome', (p) => p.textContent), /^Not converted: /);

  const zip = unzipSync(await download(await page.$('#download-all'), 'quarvel-modules.zip'));
  assert.deepEqual(Buffer.from(zip['largest.qvl']), nativeTarget(files.largest, 'largest.mod').target);
  assert.deepEqual(Buffer.from(zip['example.qvl']), nativeTarget(files.example, 'example.mod').target);
});

test('the player plays the rebuilt module for as long as openmpt123 says it lasts', judge,
     async () => {
  const rebuildDir = fs.mkdtempSync(path.join(scratch, 'rebuild-'));
  fs.writeFileSync(path.join(rebuildDir, 'example.qvl'),
                   nativeTarget(files.example, 'example.mod').target);
  assert.equal(spawnSync(path.join(nativeDir, 'qvl2mod'), ['example.qvl'], {cwd: rebuildDir}).status,
               0);
  const expected = playerSeconds(path.join(rebuildDir, 'example.mod'));
  exampleSeconds = expected;
  const [, example] = await page.$$('#results > li');
  const seconds = await playedSeconds(example);
  console.log(`length of the rebuilt example: page ${seconds} s, openmpt123 ${expected} s`);
  assert.ok(Math.abs(seconds - expected) < 0.002, `${seconds} against ${expected}`);
  assert.equal(await example.$eval('button.play', (b) => b.getAttribute('aria-pressed')), 'true');
  await (await example.$('button.play')).click();
  assert.equal(await example.$eval('button.play', (b) => b.textContent), 'Play');
});

test('every control is reached with the keyboard', async () => {
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  const reached = new Set();
  for (let i = 0; i < 60; ++i) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate((element) => {
      const active = document.activeElement;
      return active ? `${active.tagName}#${active.id}.${active.className}` : '';
    }));
  }
  const all = [...reached].join(' ');
  for (const control of ['BUTTON#choose-files', 'BUTTON#download-all', 'A#.button',
                         'BUTTON#.secondary play', 'SUMMARY', 'DIV#.listing']) {
    assert.ok(all.includes(control), `${control} not reached: ${all}`);
  }
  // Enter on the file button opens the file chooser.
  await page.focus('#choose-files');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.keyboard.press('Enter')]);
  await chooser.cancel();
});

test('readable at 320 and at 1920 pixels wide', async () => {
  for (const width of [320, 1920]) {
    await page.setViewport({width, height: 1000});
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than ${width}`);
    fs.mkdirSync(screenshotDir, {recursive: true});
    const file = path.join(screenshotDir, `page-${width}.png`);
    await page.screenshot({path: file});
    console.log(`screenshot: ${file}`);
  }
  // The listing with its waveforms.
  const listing = await page.$('#results > li:nth-child(2) .listing');
  await listing.scrollIntoView();
  await listing.screenshot({path: path.join(screenshotDir, 'listing.png')});
});

test('once loaded, the page works with its server gone', async () => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await new Promise((resolve) => server.close(resolve));
  server.closeAllConnections?.();
  await page.reload();
  await waitUntilReady(page);
  await drop('offline.mod', files.example);
  const [item] = await waitForResults(1);
  assert.deepEqual(await download(await item.$('a[download]'), 'offline.qvl'),
                   nativeTarget(files.example, 'example.mod').target);
  assert.ok(await playedSeconds(item) > 0);
});

test('the page of one file works from a file:// address, by itself', async () => {
  const alone = fs.mkdtempSync(path.join(scratch, 'alone-'));
  fs.copyFileSync(path.join(pageDir, 'qvlconv.html'), path.join(alone, 'qvlconv.html'));
  const tab = await openPage(`file://${alone}/qvlconv.html`);
  await drop('single.mod', files.example, tab);
  const [item] = await waitForResults(1, tab);
  assert.deepEqual(await download(await item.$('a[download]'), 'single.qvl'),
                   nativeTarget(files.example, 'example.mod').target);
  const seconds = await playedSeconds(item);
  if (exampleSeconds !== undefined) {
    assert.ok(Math.abs(seconds - exampleSeconds) < 0.002, `${seconds} against ${exampleSeconds}`);
  }
  await tab.close();
});

test('no console error, page error or failed request', () => {
  assert.deepEqual(problems, []);
});
