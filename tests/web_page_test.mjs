// The page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core, the page served from 127.0.0.1. Files go in through the
// file button and by a dropped DataTransfer, alone and in zip, gzip and LHA
// archives; what the page offers for download must be the native commands'
// targets byte for byte, a file that is not a module must be refused in
// words, a warning shown in its row, a song of two files converted from
// both and each of them alone refused in words, the list must count (its counts leading
// to their rows), replace, remove, clear and bring back its rows, a large
// archive must convert in the page's worker with the page answering all the
// while, and stop when asked, the player must play, pause, seek and stop and
// say where it is, everything must be reached with the keyboard, which the
// player gives back to the row that played, what the page says of packers
// must be what the manual's table says the command does, axe-core must find
// nothing, the page must keep working with its server gone and from a
// file:// address, and it must read at 320, 768, 1440 and 1920 pixels with
// controls of a finger's size. Any console error, page error or failed
// request fails the test.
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
import zlib from 'node:zlib';
import {after, before, test} from 'node:test';

import {packersOfTheManual} from './manual_packers.mjs';
import {lhaArchive} from './web_archives.mjs';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');
const {unzipSync, zipSync} = require('fflate');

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

// What a native command makes of a file, in a directory of its own: its
// status, report and the file it writes (target, or none).
function nativeRun(command, bytes, name, target) {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  fs.writeFileSync(path.join(dir, name), bytes);
  const run = spawnSync(path.join(nativeDir, command), [name], {cwd: dir});
  const written = target && path.join(dir, target);
  return {status: run.status, report: run.stdout.toString('latin1'),
          target: run.status === 0 && written && fs.existsSync(written) ? fs.readFileSync(written)
                                                                        : null};
}

function nativeTarget(bytes, name) {
  return nativeRun('qvlconv', bytes, name, `${name.split('.')[0]}.qvl`);
}

// A song of two files that the native packer for tests writes from a
// module: [song, sample file].
function twoFiles(layout, module) {
  const dir = fs.mkdtempSync(path.join(scratch, 'two-'));
  fs.writeFileSync(path.join(dir, 'in.mod'), module);
  const run = spawnSync(path.join(nativeDir, 'pack_module'), [layout, 'in.mod', 'song', 'samples'],
                        {cwd: dir});
  assert.equal(run.status, 0, run.stderr.toString());
  return [fs.readFileSync(path.join(dir, 'song')), fs.readFileSync(path.join(dir, 'samples'))];
}

// What the native qvlconv makes of a song whose sample file lies beside it.
function nativeTwoFiles(song, samples, target) {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  fs.writeFileSync(path.join(dir, song[0]), song[1]);
  fs.writeFileSync(path.join(dir, samples[0]), samples[1]);
  const run = spawnSync(path.join(nativeDir, 'qvlconv'), [song[0]], {cwd: dir});
  assert.equal(run.status, 0, run.stdout.toString());
  return {report: run.stdout.toString('latin1'), target: fs.readFileSync(path.join(dir, target))};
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
  files.empty = Buffer.alloc(0);
  const seeds = path.join(sourceDir, 'fuzz/corpus/convert');
  files.seed = fs.readFileSync(path.join(seeds, fs.readdirSync(seeds).sort()[0]));
  for (const [name, bytes] of [['largest.mod', files.largest], ['example.mod', files.example],
                               ['notes.mod', files.notes], ['notes.txt', files.notes],
                               ['empty.mod', files.empty]]) {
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
  // The page's worker too.
  tab.on('workercreated', (worker) => worker.on('console', (message) => {
    if (process.env.QVL_DEBUG) console.log(`worker ${message.type()}: ${message.text()}`);
    if (message.type() === 'error') {
      problems.push(`worker console: ${message.text()}`);
    }
  }));
  if (process.env.QVL_DEBUG) tab.on('console', (m) => console.log(`page ${m.type()}: ${m.text()}`));
  tab.on('requestfailed', (request) => {
    problems.push(`request failed: ${request.url()} ${request.failure().errorText}`);
  });
  const session = await tab.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  await tab.goto(url);
  await waitUntilReady(tab);
  return tab;
}

// The page is ready, and has converted everything it was given.
function waitUntilReady(tab = page) {
  return tab.waitForFunction(
      () => document.getElementById('status').textContent.startsWith('Ready'));
}

async function status(tab = page) {
  return tab.$eval('#status', (p) => p.textContent);
}

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

// The names of the rows on the list, top to bottom.
async function rowNames(tab = page) {
  return tab.$$eval('#results > li .row-name', (names) => names.map((h) => h.textContent));
}

// The row called name; fails if there is none.
async function row(name, tab = page) {
  const handles = await tab.$$('#results > li');
  for (const handle of handles) {
    if (await handle.$eval('.row-name', (h) => h.textContent) === name) {
      return handle;
    }
  }
  assert.fail(`no row ${name}: ${(await rowNames(tab)).join(', ')}`);
}

// What became of a row's file, as its row says (without the song's length).
async function outcome(item) {
  return item.$eval('.row-outcome', (p) => p.firstChild.textContent);
}

async function download(link, name) {
  const file = path.join(downloads, name);
  fs.rmSync(file, {force: true});
  await press(link);
  for (let waited = 0; !fs.existsSync(file); waited += 50) {
    assert.ok(waited < 10000, `no download of ${name}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  // Chromium writes the file under a temporary name, then renames it.
  return fs.readFileSync(file);
}

// Clicks a control of the list as a user would: once it is in sight and
// laid out (rows out of sight are not laid out until they come near).
async function press(control) {
  await control.evaluate((element) => new Promise((resolve) => {
    element.scrollIntoView({block: 'center'});
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
  await control.click();
}

async function downloadOf(item) {
  const link = await item.$('a[download]');
  assert.ok(link, 'no download');
  return download(link, await link.evaluate((a) => a.download));
}

async function zipOfList(tab = page) {
  return unzipSync(await download(await tab.$('#download-all'), 'quarvel-modules.zip'));
}

// Drops files ([name, bytes] pairs) on the page as one batch; each pair
// may have a count of copies to make in the page, named name0, name1, ...
async function drop(list, tab = page) {
  await tab.evaluate((given) => {
    const transfer = new DataTransfer();
    for (const [fileName, content, copies] of given) {
      const bytes = Uint8Array.from(content);
      if (copies === null) {
        transfer.items.add(new File([bytes], fileName));
      }
      for (let k = 0; k < (copies || 0); ++k) {
        transfer.items.add(new File([bytes], fileName.replace('.', `${k}.`)));
      }
    }
    const zone = document.getElementById('drop-zone');
    zone.dispatchEvent(new DragEvent('dragover', {bubbles: true, dataTransfer: transfer}));
    zone.dispatchEvent(new DragEvent('drop', {bubbles: true, dataTransfer: transfer}));
  }, list.map(([name, bytes, copies]) => [name, Array.from(bytes), copies ?? null]));
}

// Everything given to the page is converted: the progress bar is gone.
// Looked at every 100 ms: puppeteer's usual look at every frame is work on
// the page's thread that the test would add to the page's own.
function waitUntilDone(tab = page) {
  return tab.waitForFunction(() => document.getElementById('progress').hidden &&
                                   document.getElementById('status').textContent.startsWith('Ready'),
                             {polling: 100});
}

// Keeps every text that the status line shows from now on, for
// recordedStatus().
function recordStatus(tab = page) {
  return tab.evaluate(() => {
    const line = document.getElementById('status');
    window.statusTexts = [line.textContent];
    new MutationObserver(() => window.statusTexts.push(line.textContent))
        .observe(line, {childList: true, characterData: true, subtree: true});
  });
}

function recordedStatus(tab = page) {
  return tab.evaluate(() => window.statusTexts);
}

// Drops files and waits until the page has converted them.
async function dropAndWait(list, tab = page) {
  await drop(list, tab);
  await waitUntilDone(tab);
}

// The status line's words, without what it links.
async function statusCounts(tab = page) {
  return tab.$$eval('#status a.count', (links) => links.map((a) => [a.dataset.kind, a.textContent]));
}

test('files chosen with the button: the largest module first, converted in under 50 ms', async () => {
  const given = ['largest.mod', 'example.mod', 'notes.mod', 'notes.txt', 'empty.mod'];
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#choose-files')]);
  await chooser.accept(given.map((n) => path.join(scratch, n)));
  await page.waitForFunction(() => document.querySelectorAll('#results > li').length === 5);
  await waitUntilDone();
  assert.deepEqual(await rowNames(), given);
  assert.equal(await status(), 'Ready. 5 files on the list: 1 converted, 1 converted with ' +
                               'warnings, 2 not converted, 1 skipped.');
  // The keyboard's focus is on the batch's first row.
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'largest.mod');

  const largest = await row('largest.mod');
  const milliseconds = Number(await largest.evaluate((item) => item.dataset.convertMs));
  console.log(`first conversion of the largest module (${files.largest.length} bytes) in ` +
              `headless Chromium's worker: ${milliseconds.toFixed(2)} ms`);
  assert.ok(milliseconds < 50, `${milliseconds} ms`);

  for (const [name, bytes] of [['largest.mod', files.largest], ['example.mod', files.example]]) {
    const item = await row(name);
    const native = nativeTarget(bytes, name);
    assert.deepEqual(await downloadOf(item), native.target, name);
    assert.equal(await item.$eval('pre.report', (pre) => pre.textContent), native.report, name);
  }
  // The largest module's warning is in its row, which has a colour and a
  // sign of its own; the example's row is clean.
  const warning = nativeTarget(files.largest, 'largest.mod').report.split('\n')
                                                               .find((line) => line.startsWith('Warning: '));
  const said = await outcome(largest);
  assert.match(said, /^Converted to largest\.qvl, [\d,]+ bytes, with 1 warning: /);
  assert.ok(said.endsWith(`, with 1 warning: ${warning.slice('Warning: '.length)}.`), said);
  assert.match(await outcome(await row('example.mod')), /^Converted to example\.qvl, [\d,]+ bytes\.$/);
  const look = (item) => item.evaluate((li) => {
    const sign = getComputedStyle(li.querySelector('.row-name'), '::before');
    return {sign: sign.content, colour: getComputedStyle(li).borderLeftColor,
            kind: li.className};
  });
  const [warned, clean, refused] = [await look(largest), await look(await row('example.mod')),
                                    await look(await row('notes.mod'))];
  assert.equal(warned.kind, 'row warned');
  assert.notEqual(warned.sign, clean.sign);
  assert.notEqual(warned.sign, refused.sign);
  assert.notEqual(warned.colour, clean.colour);
  assert.notEqual(warned.colour, refused.colour);

  // Refused in the command's words; a file of no bytes is said to be empty;
  // a loose file that is plainly no module is skipped, as in an archive.
  for (const [name, bytes] of [['notes.mod', files.notes], ['empty.mod', files.empty]]) {
    const native = nativeTarget(bytes, name);
    assert.notEqual(native.status, 0);
    const item = await row(name);
    assert.equal(await item.$('a[download]'), null);
    assert.equal(await outcome(item), `Not converted: ${native.report.trim().split('\n').pop()}`);
  }
  assert.match(await outcome(await row('empty.mod')), /empty\.mod is empty, not a ProTracker module!$/);
  assert.equal(await outcome(await row('notes.txt')), 'Skipped: not a module, by its name.');

  // Each count leads to the rows it counts, one after another.
  assert.deepEqual((await statusCounts()).map(([kind]) => kind),
                   ['converted', 'warned', 'refused', 'skipped']);
  for (const expected of ['notes.mod', 'empty.mod', 'notes.mod']) {
    await page.click('#status a.count[data-kind="refused"]');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), expected);
  }
});

test('the listing is folded under its row, named after its file', async () => {
  const item = await row('example.mod');
  assert.equal(await item.$('.listing'), null);
  await press(await item.$('summary'));
  const listing = await item.waitForSelector('.listing');
  assert.equal(await listing.evaluate((div) => div.getAttribute('aria-label')),
               'Listing of example.mod');
  const native = nativeRun('qvlinfo', nativeTarget(files.example, 'example.mod').target,
                           'example.qvl');
  assert.equal(await listing.evaluate((div) => [...div.children].map((line) => line.textContent)
                                                                 .join('\n')),
               native.report.replace(/\n$/, ''));
  assert.equal(await listing.$$eval('canvas', (canvases) => canvases.length), 5);
});

test('the same file again takes its row; a zip of what the list shows', async () => {
  await dropAndWait([['example.mod', files.example], ['dropped.mod', files.seed]]);
  const names = await rowNames();
  assert.deepEqual(names, ['example.mod', 'dropped.mod', 'largest.mod', 'notes.mod', 'notes.txt',
                           'empty.mod']);
  const zip = await zipOfList();
  const dropped = nativeTarget(files.seed, 'dropped.mod').target;
  const expected = {'example.qvl': nativeTarget(files.example, 'example.mod').target,
                    'largest.qvl': nativeTarget(files.largest, 'largest.mod').target,
                    ...(dropped ? {'dropped.qvl': dropped} : {})};
  assert.deepEqual(Object.keys(zip).sort(), Object.keys(expected).sort());
  for (const [name, bytes] of Object.entries(expected)) {
    assert.deepEqual(Buffer.from(zip[name]), bytes, name);
  }
});

test('a zip of three modules: each converted in its own row, the rest skipped', async () => {
  const archive = zipSync({
    'songs/one.mod': files.example,
    'songs/deeper/two.mod': files.largest,
    'mod.three': files.seed,
    'songs/readme.txt': files.notes,
    'notes.doc': files.notes,
  });
  await dropAndWait([['pack.zip', archive]]);
  const names = (await rowNames()).filter((name) => name.startsWith('pack.zip'));
  assert.deepEqual(names.sort(), ['pack.zip › mod.three', 'pack.zip › notes.doc',
                                  'pack.zip › songs/deeper/two.mod', 'pack.zip › songs/one.mod',
                                  'pack.zip › songs/readme.txt']);
  for (const [name, bytes] of [['songs/one.mod', files.example],
                               ['songs/deeper/two.mod', files.largest]]) {
    const item = await row(`pack.zip › ${name}`);
    assert.deepEqual(await downloadOf(item), nativeTarget(bytes, path.basename(name)).target, name);
  }
  const three = await row('pack.zip › mod.three');
  const nativeThree = nativeRun('qvlconv', files.seed, 'mod.three', 'mod.qvl');
  const threeName = await three.$eval('pre.report', (pre) => pre.textContent);
  assert.equal(threeName, nativeThree.report);
  for (const name of ['songs/readme.txt', 'notes.doc']) {
    assert.equal(await outcome(await row(`pack.zip › ${name}`)),
                 'Skipped: not a module, by its name.');
  }
  // In the zip of the list, an archive's targets keep their folders.
  const zip = await zipOfList();
  assert.deepEqual(Buffer.from(zip['songs/one.qvl']),
                   nativeTarget(files.example, 'one.mod').target);
  assert.deepEqual(Buffer.from(zip['songs/deeper/two.qvl']),
                   nativeTarget(files.largest, 'two.mod').target);
});

test('a .gz and an .lha are unpacked by the page; what it cannot unpack says so', async () => {
  const lha = lhaArchive([
    {path: 'one.mod', bytes: files.example},
    {path: 'music/two.mod', bytes: files.largest, method: '-lh5-', level: 2},
    {path: 'three.mod', bytes: files.example, method: '-lh1-'},
  ]);
  const powerPacked = Buffer.concat([Buffer.from('PP20'), Buffer.alloc(400, 0x37)]);
  const iced = Buffer.concat([Buffer.from('ICE!'), Buffer.alloc(400, 0x37)]);
  await dropAndWait([['song.mod.gz', zlib.gzipSync(files.example)], ['Songs.LHA', lha],
                     ['packed.mod', powerPacked], ['iced.mod', iced]]);
  assert.deepEqual(await downloadOf(await row('song.mod.gz › song.mod')),
                   nativeTarget(files.example, 'song.mod').target);
  assert.deepEqual(await downloadOf(await row('Songs.LHA › one.mod')),
                   nativeTarget(files.example, 'one.mod').target);
  assert.deepEqual(await downloadOf(await row('Songs.LHA › music/two.mod')),
                   nativeTarget(files.largest, 'two.mod').target);
  assert.equal(await outcome(await row('Songs.LHA › three.mod')),
               'Skipped: it is packed with lh1, an old LHA method that the page cannot unpack.');
  const packed = await outcome(await row('packed.mod'));
  assert.match(packed, /^Not converted: packed\.mod is packed with PowerPacker, which the page cannot unpack\. The qvlconv command on your computer unpacks and converts it/);
  assert.doesNotMatch(packed, /this build/);
  // Where the command refuses Pack-Ice files too, the page does not send
  // the user there.
  const iceUnpacked = packersOfTheManual(sourceDir).find((p) => p.name === 'Pack-Ice').unpacked;
  assert.equal(await outcome(await row('iced.mod')), iceUnpacked
    ? 'Not converted: iced.mod is packed with Pack-Ice, which the page cannot unpack. The ' +
      'qvlconv command on your computer unpacks and converts it; or unpack it there and drop ' +
      'the unpacked module here.'
    : 'Not converted: iced.mod is packed with Pack-Ice, which neither the page nor the ' +
      'qvlconv command unpacks: unpack it with a program for Pack-Ice and drop the ' +
      'unpacked module here.');
});

test('songs of two files: dropped together or in a zip; alone, each says what it is', async () => {
  const [mfp, mfpSamples] = twoFiles('MFP', files.example);
  const [p61, p61Samples] = twoFiles('P61A_two_files', files.example);
  const archive = zipSync({'music/p61.pair': p61, 'music/SMP.PAIR': p61Samples,
                           'other/smp.pair': mfpSamples});
  await dropAndWait([['SMP.duo', mfpSamples], ['MFP.duo', mfp], ['pair.zip', archive],
                     ['MFP.lonely', mfp], ['smp.single', mfpSamples]]);
  // The song read its samples from the file dropped with it, which is no
  // row of a file not converted.
  const duo = await row('MFP.duo');
  const native = nativeTwoFiles(['MFP.duo', mfp], ['SMP.duo', mfpSamples], 'duo.qvl');
  assert.deepEqual(await downloadOf(duo), native.target);
  assert.equal(await duo.$eval('pre.report', (pre) => pre.textContent), native.report);
  assert.match(native.report, /\nThe samples come from SMP\.duo\n/);
  assert.equal(await outcome(await row('SMP.duo')),
               'Skipped: the samples of MFP.duo, which were converted with it.');
  // In a zip, the sample file beside the song in its folder; one in
  // another folder is no song's.
  assert.deepEqual(await downloadOf(await row('pair.zip › music/p61.pair')),
                   nativeTwoFiles(['p61.pair', p61], ['SMP.PAIR', p61Samples], 'pair.qvl').target);
  assert.equal(await outcome(await row('pair.zip › music/SMP.PAIR')),
               'Skipped: the samples of pair.zip › music/p61.pair, which were converted with it.');
  assert.equal(await outcome(await row('pair.zip › other/smp.pair')),
               'Not converted: smp.pair holds the samples of a song in another file (such as ' +
               'P61.NAME or MFP.NAME for SMP.NAME): drop the two together, or a zip that holds both.');
  // Alone, each says what to drop with it.
  assert.equal(await outcome(await row('MFP.lonely')),
               'Not converted: MFP.lonely keeps its samples in another file, SMP.lonely: drop the ' +
               'two together, or a zip that holds both.');
  assert.equal(await outcome(await row('smp.single')),
               'Not converted: smp.single holds the samples of a song in another file (such as ' +
               'P61.NAME or MFP.NAME for SMP.NAME): drop the two together, or a zip that holds both.');
});

test('what the page says of packers is what the command does with them', async () => {
  const opensItself = ['zip', 'gzip', 'LHA'];
  const expected = (unpacked) => packersOfTheManual(sourceDir)
      .filter((packer) => packer.unpacked === unpacked && !opensItself.includes(packer.name))
      .map((packer) => packer.name).sort();
  const text = await page.$eval('#packers-text', (p) => p.textContent);
  const [, unpacked, neither] = text.match(
      /^Files packed with (.*) are named but not unpacked here: the qvlconv command on your computer unpacks and converts them;.* Files packed with (.*) neither the page nor the qvlconv command unpacks/);
  const names = (list) => list.split(/, | or /).sort();
  assert.deepEqual(names(unpacked), expected(true));
  assert.deepEqual(names(neither), expected(false));
});

test('a dropped .qvl is opened: listed, rebuilt and played', async () => {
  const qvl = nativeTarget(files.example, 'example.mod').target;
  const short = qvl.subarray(0, 3000);
  await recordStatus();
  await dropAndWait([['tune.qvl', qvl], ['short.qvl', short], ['wrong.qvl', files.notes],
                     ['mod.qvl', files.example]]);
  // A Quarvel module is opened, not converted; and counted so.
  const said = await recordedStatus();
  assert.ok(said.some((text) => /^Opening tune\.qvl \(\d+ of 4\)…$/.test(text)), said.join('\n'));
  assert.ok(!said.some((text) => /^Converting/.test(text)), said.join('\n'));
  const counts = Object.fromEntries(await statusCounts());
  assert.equal(counts.opened, '1 Quarvel module opened');
  assert.equal(counts.problems, '1 Quarvel module with problems');
  assert.equal(counts.unopened, '2 not opened');
  const tune = await row('tune.qvl');
  assert.match(await outcome(tune),
               /^Quarvel module with no problems; rebuilt as tune\.mod, [\d,]+ bytes\./);
  const rebuilt = nativeRun('qvl2mod', qvl, 'tune.qvl', 'tune.mod');
  assert.deepEqual(await downloadOf(tune), rebuilt.target);
  assert.equal(await tune.$eval('pre.report', (pre) => pre.textContent), rebuilt.report);
  await press(await tune.$('summary'));
  const listing = await tune.waitForSelector('.listing');
  assert.equal(await listing.evaluate((div) => [...div.children].map((line) => line.textContent)
                                                                 .join('\n')),
               nativeRun('qvlinfo', qvl, 'tune.qvl').report.replace(/\n$/, ''));

  const shortRow = await row('short.qvl');
  assert.equal(await shortRow.evaluate((li) => li.className), 'row problems');
  assert.match(await outcome(shortRow), /^Quarvel module with 1 problem \(the file has 3000 bytes; its header describes \d+\); rebuilt as short\.mod/);
  assert.deepEqual(await downloadOf(shortRow), nativeRun('qvl2mod', short, 'short.qvl', 'short.mod').target);
  assert.equal(await tune.$('button.play') !== null, true);
  assert.equal(await outcome(await row('wrong.qvl')),
               `Not opened: ${nativeRun('qvlinfo', files.notes, 'wrong.qvl').report.trim()}`);
  assert.equal(await outcome(await row('mod.qvl')),
               'Not opened: mod.qvl is a ProTracker module, not a Quarvel module. Give it a ' +
               'name ending in .mod and drop it again, and the page converts it.');
});

test('a batch given during a batch waits for it, and its rows go above', async () => {
  // A file chosen and then deleted before the page reads it: the browser
  // says why it cannot be read, and the page says it in words.
  const gone = path.join(scratch, 'gone.mod');
  fs.writeFileSync(gone, files.example);
  await drop([['a.mod', files.largest, 30]]);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#choose-files')]);
  await chooser.accept([gone]);
  await page.waitForFunction(() => /^Converting a\d+\.mod \(\d+ of 31\)…$/.test(
      document.getElementById('status').textContent));
  fs.rmSync(gone);
  await drop([['b0.mod', files.example], ['b1.mod', files.example]]);
  await page.waitForFunction(() => /^Converting a\d+\.mod \(\d+ of 33\)…$/.test(
      document.getElementById('status').textContent));
  assert.equal(await page.$eval('#progress', (p) => p.hidden), false);
  await waitUntilDone();
  const names = await rowNames();
  assert.deepEqual(names.slice(0, 33), ['b0.mod', 'b1.mod', 'gone.mod',
                                        ...Array.from({length: 30}, (_, k) => `a${k}.mod`)]);
  assert.match(await outcome(await row('gone.mod')),
               /^Not converted: the file is no longer as it was when it was chosen/);
  assert.equal(await page.$eval('#progress', (p) => p.hidden), true);
  const count = (await page.$$('#results > li')).length;
  assert.match(await status(), new RegExp(`^Ready\\. ${count} files on the list: `));
});

test('a row is removed, and the list cleared', async () => {
  const before = await rowNames();
  const item = await row('b1.mod');
  await press(await item.$('button.remove'));
  assert.deepEqual(await rowNames(), before.filter((name) => name !== 'b1.mod'));
  // Focus goes to the row that took its place.
  assert.equal(await page.evaluate(() => document.activeElement.textContent),
               before[before.indexOf('b1.mod') + 1]);
  assert.match(await status(), new RegExp(`^Ready\\. ${before.length - 1} files on the list`));
});

test('the player: play, pause, seek with the keyboard, where it is, the file again, Escape', judge, async () => {
  const rebuilt = nativeRun('qvl2mod', nativeTarget(files.example, 'example.mod').target,
                            'example.qvl', 'example.mod');
  const modulePath = path.join(scratch, 'rebuilt-example.mod');
  fs.writeFileSync(modulePath, rebuilt.target);
  exampleSeconds = playerSeconds(modulePath);

  const item = await row('example.mod');
  await press(await item.$('button.play'));
  await item.waitForSelector('.song-length[data-seconds]', {timeout: 20000});
  const seconds = Number(await item.$eval('.song-length', (span) => span.dataset.seconds));
  console.log(`length of the rebuilt example: page ${seconds} s, openmpt123 ${exampleSeconds} s`);
  assert.ok(Math.abs(seconds - exampleSeconds) < 0.002, `${seconds} against ${exampleSeconds}`);
  assert.equal(await page.$eval('#player', (bar) => bar.hidden), false);
  assert.equal(await page.$eval('#player-name', (p) => p.textContent), 'example.mod');

  const position = () => page.$eval('#player-position', (input) => Number(input.dataset.seconds));
  await page.waitForFunction(() => Number(document.getElementById('player-position')
                                                  .dataset.seconds) > 0.3);
  assert.match(await page.$eval('#player-where', (p) => p.textContent),
               /^Order \d+, pattern \d+, row \d+$/);
  assert.match(await page.$eval('#player-time', (p) => p.textContent), /^0:0\d \/ 0:38$/);
  // The row says the length as the player does.
  assert.equal(await item.$eval('.song-length', (span) => span.textContent), 'Length 0:38');

  // Pause: the position stays.
  await page.click('#player-toggle');
  assert.equal(await page.$eval('#player-toggle', (b) => b.textContent), 'Play');
  assert.equal(await item.$eval('button.play', (b) => b.firstChild.textContent), 'Play');
  const paused = await position();
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.equal(await position(), paused);

  // The arrow keys move the position a second at a time; the song goes on
  // from there.
  await page.focus('#player-position');
  await page.keyboard.press('Home');
  for (let i = 0; i < 10; ++i) {
    await page.keyboard.press('ArrowRight');
  }
  assert.equal(await page.$eval('#player-position', (input) => Number(input.value)), 10);
  await page.keyboard.press('ArrowLeft');
  await page.click('#player-toggle');
  await page.waitForFunction(() => Number(document.getElementById('player-position')
                                                  .dataset.seconds) > 9);
  assert.ok(await position() < 12, `${await position()}`);
  assert.match(await page.$eval('#player-position', (input) => input.getAttribute('aria-valuetext')),
               /^0:\d\d of 0:38$/);

  // The same file given again while it plays: the song goes on, as the
  // new row's.
  await dropAndWait([['example.mod', files.example]]);
  const again = await row('example.mod');
  assert.equal(await again.evaluate((li, old) => li !== old, item), true);
  assert.equal(await page.$eval('#player', (bar) => bar.hidden), false);
  assert.equal(await again.$eval('button.play', (b) => b.firstChild.textContent), 'Pause');
  const going = await position();
  await page.waitForFunction((from) => Number(document.getElementById('player-position')
                                                      .dataset.seconds) > from + 0.2, {}, going);

  // Another row's Play: one song at a time.
  const other = await row('b0.mod');
  await press(await other.$('button.play'));
  assert.equal(await page.$eval('#player-name', (p) => p.textContent), 'b0.mod');
  assert.equal(await again.$eval('button.play', (b) => b.firstChild.textContent), 'Play');

  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#player', (bar) => bar.hidden), true);
  assert.equal(await other.$eval('button.play', (b) => b.firstChild.textContent), 'Play');
});

test('with the keyboard only: every control reached, a song played, the player reached and left, the place kept', async () => {
  await page.focus('#choose-files');
  const reached = new Set(['BUTTON#choose-files.']);
  for (let i = 0; i < 16; ++i) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate(() => {
      const active = document.activeElement;
      return active ? `${active.tagName}#${active.id}.${active.className}` : '';
    }));
  }
  const all = [...reached].join(' ');
  for (const control of ['BUTTON#choose-files', 'SUMMARY', 'BUTTON#download-all',
                         'BUTTON#clear-all', 'A#.button download', 'BUTTON#.secondary play',
                         'BUTTON#.secondary remove']) {
    assert.ok(all.includes(control), `${control} not reached: ${all}`);
  }
  // Enter on the file button opens the file chooser.
  await page.focus('#choose-files');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.keyboard.press('Enter')]);
  await chooser.cancel();

  // A row far down the list: Tab from its name to its Play, and Enter.
  const played = '#results > li:nth-child(12)';
  const atPlay = () => page.evaluate((item) => document.activeElement ===
                                         document.querySelector(`${item} button.play`), played);
  const focused = () => page.evaluate(() => document.activeElement.id);
  const altP = async () => {
    await page.keyboard.down('Alt');
    await page.keyboard.press('KeyP');
    await page.keyboard.up('Alt');
  };
  const playerShown = () => page.$eval('#player', (bar) => !bar.hidden);
  await page.focus(`${played} .row-name`);
  await page.keyboard.press('Tab');
  assert.ok(await atPlay());
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('player').hidden);
  // Alt+P goes to the player in one step, and back to the row that plays.
  await altP();
  assert.equal(await focused(), 'player-toggle');
  await page.keyboard.press('Space');
  assert.equal(await page.$eval('#player-toggle', (b) => b.textContent), 'Play');
  await altP();
  assert.ok(await atPlay());
  // Stop, and Escape in the player: the focus goes back to the row that
  // played, not to the top of the page.
  await altP();
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'player-stop');
  await page.keyboard.press('Enter');
  assert.equal(await playerShown(), false);
  assert.ok(await atPlay());
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('player').hidden);
  await altP();
  await page.keyboard.press('Escape');
  assert.equal(await playerShown(), false);
  assert.ok(await atPlay());
  // The player's controls come before the list: one Shift+Tab from the
  // first row's Play reaches them.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.getElementById('player').hidden);
  await page.focus('#results > li:first-child button.play');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(), 'player-position');
  await page.keyboard.press('Escape');
  assert.ok(await atPlay());
});

test('a dropped link or text says what the page takes; a drag says what a drop does', async () => {
  for (const [type, expected] of [['text/uri-list', /^That was a link: the page takes files/],
                                  ['text/plain', /^That was text: the page takes files/]]) {
    await page.evaluate((kind) => {
      const transfer = new DataTransfer();
      transfer.setData(kind, 'https://example.org/song.mod');
      document.body.dispatchEvent(new DragEvent('drop', {bubbles: true, dataTransfer: transfer}));
    }, type);
    assert.match(await status(), expected);
  }
  await page.evaluate(() => document.body.dispatchEvent(
      new DragEvent('dragover', {bubbles: true, dataTransfer: new DataTransfer()})));
  assert.equal(await page.$eval('#drop-overlay', (div) => getComputedStyle(div).display), 'flex');
  assert.equal(await page.$eval('#drop-overlay', (div) => div.textContent), 'Drop to convert');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('drop-overlay'))
                                       .display === 'none');
});

test('axe-core finds nothing, with the list, the listings and the player showing', async () => {
  fs.mkdirSync(screenshotDir, {recursive: true});
  await page.addScriptTag({path: require.resolve('axe-core/axe.min.js')});
  for (const item of (await page.$$('#results > li')).slice(0, 4)) {
    const summary = await item.$('summary');
    if (summary && !(await item.$eval('details', (d) => d.open))) {
      await press(summary);
    }
  }
  await press(await (await row('example.mod')).$('button.play'));
  await page.waitForFunction(() => !document.getElementById('player').hidden);
  for (const [width, scheme] of [[320, 'light'], [320, 'dark'], [1440, 'light'], [1920, 'light'],
                                 [768, 'dark']]) {
    await page.setViewport({width, height: 900});
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
    const found = await page.evaluate(async () => {
      const result = await axe.run(document);
      return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
    });
    assert.deepEqual(found, [], `at ${width} px, ${scheme}`);
  }
  await page.evaluate(() => document.getElementById('list-actions').scrollIntoView());
  await page.screenshot({path: path.join(screenshotDir, 'page-768-dark.png')});
  await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'light'}]);
});

test('readable at 320, 768 and 1920 pixels wide, with controls of a finger\'s size', async () => {
  fs.mkdirSync(screenshotDir, {recursive: true});
  // The page as it opens, and its list of folded rows.
  await page.$$eval('#results details', (all) => all.forEach((details) => {
    details.open = false;
  }));
  for (const width of [320, 768, 1920]) {
    await page.setViewport({width, height: 1000});
    await page.evaluate(() => window.scrollTo(0, 0));
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
    assert.ok(overflow <= 0, `the page is ${overflow} px wider than ${width}`);
    for (const [view, scroll] of [['top', () => window.scrollTo(0, 0)],
                                  ['list', () => document.getElementById('list-actions')
                                                         .scrollIntoView()]]) {
      await page.evaluate(scroll);
      const file = path.join(screenshotDir, `page-${width}-${view}.png`);
      await page.screenshot({path: file});
      console.log(`screenshot: ${file}`);
    }
  }
  // The listing with its waveforms, at 320 px, where it scrolls sideways
  // and says so.
  await page.setViewport({width: 320, height: 1000});
  const item = await row('example.mod');
  if (!(await item.$eval('details', (d) => d.open))) {
    await press(await item.$('summary'));
  }
  const listing = await item.waitForSelector('.listing');
  await listing.evaluate((div) => div.scrollIntoView());
  await item.waitForSelector('.scroll-hint:not([hidden])', {timeout: 2000});
  await item.screenshot({path: path.join(screenshotDir, 'row-320.png')});

  // Every control at 320 px is 44 px each way or more; the list's two
  // buttons share a line, the clear at its far end.
  const member = await row('pack.zip › songs/deeper/two.mod');
  await press(await member.$('button.play'));
  await page.waitForFunction(() => !document.getElementById('player').hidden);
  const small = await page.$$eval('button, .button, summary, input[type=range]', (all) => all
      .filter((control) => control.getClientRects().length > 0)
      .map((control) => [control.id || control.className || control.tagName,
                         control.getBoundingClientRect()])
      .filter(([, box]) => box.height < 44 || box.width < 44)
      .map(([name, box]) => `${name} ${box.width}×${box.height}`));
  assert.deepEqual(small, []);
  const [download, clear] = await page.$$eval('#download-all, #clear-all', (buttons) =>
    buttons.map((button) => button.getBoundingClientRect().toJSON()));
  assert.equal(download.top, clear.top);
  assert.ok(clear.left - download.right > 20, `${clear.left} against ${download.right}`);
  // The player shows the song's whole name, on two lines if it must.
  const name = await page.$eval('#player-name', (span) => [span.textContent,
                                                            span.closest('p').scrollWidth -
                                                            span.closest('p').clientWidth]);
  assert.deepEqual(name, ['pack.zip › songs/deeper/two.mod', 0]);
  await page.screenshot({path: path.join(screenshotDir, 'player-320.png')});
  await page.setViewport({width: 1920, height: 1000});
  await page.keyboard.press('Escape');
});

test('a row\'s name is read as it is written, and each download has a name of its own', async () => {
  for (const label of ['pack.zip › songs/deeper/two.mod', 'example.mod']) {
    const heading = await (await row(label)).$('.row-name');
    const read = await page.accessibility.snapshot({root: heading});
    assert.equal(read.name, label);
  }
  const links = await page.$$eval('a[download]', (all) => all.map((a) => a.textContent));
  assert.equal(new Set(links).size, links.length, links.join('\n'));
  assert.ok(links.includes('Download one.qvl, converted from pack.zip › songs/one.mod'),
            links.join('\n'));
});

test('the list is cleared, and brought back', async () => {
  const before = await rowNames();
  await page.click('#clear-all');
  assert.deepEqual(await rowNames(), []);
  assert.equal(await status(), 'Ready: drop modules here or choose them.');
  // Nothing to download or clear, and no button that says so.
  assert.equal(await page.$eval('#list-actions', (div) => getComputedStyle(div).display), 'none');
  assert.equal(await page.$eval('#undo-text', (span) => span.textContent),
               `The list is cleared: ${before.length} rows taken off.`);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'undo-clear-button');
  await page.keyboard.press('Enter');
  assert.deepEqual(await rowNames(), before);
  assert.equal(await page.$eval('#undo-clear', (p) => p.hidden), true);
  assert.deepEqual(await downloadOf(await row('example.mod')),
                   nativeTarget(files.example, 'example.mod').target);
  await page.click('#clear-all');
  assert.deepEqual(await rowNames(), []);
});

// A module of about size bytes, of one sample of noise that number seeds,
// which every player plays: the 31-sample header, one pattern with a note
// on each channel, then the sample.
function noiseModule(number, size) {
  const sampleBytes = (size - 1084 - 1024) & ~1;
  const module = Buffer.alloc(1084 + 1024 + sampleBytes);
  module.write(`noise ${number}`, 0, 'latin1');
  module.write('noise', 20, 'latin1');
  module.writeUInt16BE(sampleBytes / 2, 42);
  module[45] = 64;            // volume
  module.writeUInt16BE(1, 48);  // no loop
  module[950] = 1;            // song length
  module[951] = 127;
  module.write('M.K.', 1080, 'latin1');
  for (let channel = 0; channel < 4; ++channel) {
    module.writeUInt32BE(0x01ac1000, 1084 + channel * 4);  // C-2, sample 1
  }
  let seed = (number + 1) >>> 0;
  for (let at = 1084 + 1024; at < module.length; ++at) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    module[at] = seed >>> 24;
  }
  return module;
}

test('a zip of 165 modules, 8 MB: converted in the worker, row by row, the page answering', async () => {
  const members = {};
  for (let k = 0; k < 165; ++k) {
    members[`many/song${String(k).padStart(3, '0')}.mod`] = noiseModule(k, 51000);
  }
  const zip = Buffer.from(zipSync(members));
  assert.ok(zip.length > 8e6, `${zip.length} bytes`);
  const zipPath = path.join(scratch, 'many8mb.zip');
  fs.writeFileSync(zipPath, zip);

  // The CPU slowed four times, and every task of the page's own thread
  // measured (the Long Tasks API reports those over 50 ms).
  const session = await page.createCDPSession();
  await session.send('Emulation.setCPUThrottlingRate', {rate: 4});
  await recordStatus();
  await page.evaluate(() => {
    window.longTasks = [];
    window.longFrames = [];
    window.rowsSeen = [];
    new PerformanceObserver((list) => window.longTasks.push(
        ...list.getEntries().map((entry) => entry.duration))).observe({type: 'longtask'});
    // What the long frames did, to say where a long task came from.
    new PerformanceObserver((list) => window.longFrames.push(...list.getEntries().map((entry) =>
      `${Math.round(entry.duration)} ms frame, rendering from ${
        Math.round(entry.renderStart - entry.startTime)}: ${entry.scripts.map((script) =>
        `${script.invoker} ${script.sourceFunctionName} ${Math.round(script.duration)} ms`)
          .join(', ')}`))).observe({type: 'long-animation-frame'});
    new MutationObserver(() => window.rowsSeen.push(
        document.querySelectorAll('#results > li').length))
        .observe(document.getElementById('results'), {childList: true});
  });
  const started = Date.now();
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#choose-files')]);
  await chooser.accept([zipPath]);
  await waitUntilDone();
  const seconds = (Date.now() - started) / 1000;
  const longTasks = await page.evaluate(() => window.longTasks);
  const longFrames = await page.evaluate(() => window.longFrames);
  const rowsSeen = await page.evaluate(() => window.rowsSeen);
  await session.send('Emulation.setCPUThrottlingRate', {rate: 1});
  console.log(`165 members, ${zip.length} bytes, with the CPU slowed 4 times: ${seconds} s; ` +
              `tasks over 50 ms on the page's thread: ${longTasks.length ? longTasks.join(', ') : 'none'}`);
  assert.deepEqual(longTasks, [], longFrames.join('\n'));

  // The rows came one by one, and the progress counted members.
  assert.equal((await rowNames()).length, 165);
  assert.ok(new Set(rowsSeen).size > 20, `rows seen: ${[...new Set(rowsSeen)].join(', ')}`);
  const said = await recordedStatus();
  assert.ok(said.includes('Converting many8mb.zip › many/song082.mod (83 of 165)…'),
            said.slice(0, 5).join('\n'));
  assert.equal(await status(), 'Ready. 165 files on the list: 165 converted.');
  const item = await row('many8mb.zip › many/song100.mod');
  assert.deepEqual(await downloadOf(item),
                   nativeTarget(members['many/song100.mod'], 'song100.mod').target);

  // Given again, and stopped: what was converted stays, the rest is said.
  await page.click('#clear-all');
  const [again] = await Promise.all([page.waitForFileChooser(), page.click('#choose-files')]);
  await again.accept([zipPath]);
  await page.waitForFunction(() => document.querySelectorAll('#results > li').length >= 10);
  await page.click('#stop-converting');
  await waitUntilDone();
  const kept = (await rowNames()).length;
  assert.ok(kept < 165, `${kept} rows`);
  assert.equal(await status(), `Ready. ${kept} files on the list: ${kept} converted. ` +
                               `Stopped with ${165 - kept} files not converted.`);
  assert.equal(await page.evaluate(() => document.activeElement.className), 'row-name');
  await page.click('#clear-all');
});

test('once loaded, the page works with its server gone', async () => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await new Promise((resolve) => server.close(resolve));
  server.closeAllConnections?.();
  await page.reload();
  await waitUntilDone(page);
  await dropAndWait([['offline.mod', files.example]]);
  const item = await row('offline.mod');
  assert.deepEqual(await downloadOf(item), nativeTarget(files.example, 'example.mod').target);
  await press(await item.$('button.play'));
  await item.waitForSelector('.song-length[data-seconds]', {timeout: 20000});
});

test('the page of one file works from a file:// address, by itself', async () => {
  const alone = fs.mkdtempSync(path.join(scratch, 'alone-'));
  fs.copyFileSync(path.join(pageDir, 'qvlconv.html'), path.join(alone, 'qvlconv.html'));
  const tab = await openPage(`file://${alone}/qvlconv.html`);
  await dropAndWait([['single.zip', zipSync({'single.mod': files.example})]], tab);
  const item = await row('single.zip › single.mod', tab);
  assert.deepEqual(await downloadOf(item), nativeTarget(files.example, 'example.mod').target);
  await press(await item.$('button.play'));
  await item.waitForSelector('.song-length[data-seconds]', {timeout: 20000});
  const seconds = Number(await item.$eval('.song-length', (span) => span.dataset.seconds));
  if (exampleSeconds !== undefined) {
    assert.ok(Math.abs(seconds - exampleSeconds) < 0.002, `${seconds} against ${exampleSeconds}`);
  }
  await tab.close();
});

test('no console error, page error or failed request', () => {
  assert.deepEqual(problems, []);
});
