// The page: a list that one works through a folder with. Files dropped or
// chosen are converted in turn with the API of qvl.js, archives opened
// with archive.js first and each member taken as a file of its own; each
// file gets one compact row (what became of it, its download, Play, Remove),
// with the report and qvlinfo's listing folded under it. A .qvl file is
// listed, rebuilt as a ProTracker module (qvl2mod) and played. The page's
// one player (player.js) plays the module rebuilt from a row's target, so
// that one hears what the .qvl keeps. A classic script, so that the page
// also opens from a file:// address.
(function () {
  'use strict';

  const statusLine = document.getElementById('status');
  const progress = document.getElementById('progress');
  const results = document.getElementById('results');
  const fileInput = document.getElementById('file-input');
  const listActions = document.getElementById('list-actions');

  // The most the page reads of one file that is an archive, and what the
  // members of one archive may unpack to.
  const kArchiveLimit = 64 * 1024 * 1024;
  const kMemberLimit = 16 * 1024 * 1024;
  const kUnpackedLimit = 256 * 1024 * 1024;
  // Archives inside archives are opened this deep.
  const kArchiveDepth = 3;

  // Every row on the list, by what it is called there: a file added again
  // under the same name takes its row's place.
  const rows = new Map();

  function element(tag, attributes, ...children) {
    const made = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) {
      if (name === 'className') {
        made.className = value;
      } else {
        made.setAttribute(name, value);
      }
    }
    made.append(...children);
    return made;
  }

  function hidden(text) {
    return element('span', {className: 'visually-hidden'}, text);
  }

  function plural(count, word, many) {
    return `${count.toLocaleString('en')} ${count === 1 ? word : many || `${word}s`}`;
  }

  // A file name that breaks only after its separators, not mid-word.
  function breakableName(name) {
    const made = document.createDocumentFragment();
    for (const part of name.split(/(?<=[/\\_.\- ›])/)) {
      made.append(part, element('wbr'));
    }
    return made;
  }

  function baseName(path) {
    return path.split('/').pop();
  }

  // --- The page's words ------------------------------------------------------

  // The report's last line says why a file was refused.
  function lastLine(report) {
    const lines = report.split('\n').filter((line) => line !== '');
    return lines.length ? lines[lines.length - 1] : '';
  }

  // A refusal as the page says it: the command's words, but where they
  // speak of what the command cannot do, what the user can do instead.
  function refusalWords(line) {
    const packed = line.match(/^(.*) is packed with (.*), which .* cannot unpack!$/);
    if (packed) {
      return `${packed[1]} is packed with ${packed[2]}, which the page cannot unpack. ` +
          'The qvlconv command on your computer unpacks and converts it; or unpack it there ' +
          'and drop the unpacked module here.';
    }
    // Only a file whose name is its own target's has it; the page says
    // what to rename it to.
    const own = line.match(/^Can't overwrite the source (.*)!$/);
    if (own) {
      return `${own[1]} has the name its target would have. If it is a ProTracker module, ` +
          'give it a name ending in .mod and drop it again.';
    }
    return line;
  }

  // Why the browser could not read a file, in words: the reasons its file
  // system gives.
  function readFailure(error) {
    switch (error && error.name) {
      case 'NotFoundError':
      case 'changed':
        return 'the file is no longer as it was when it was chosen (it was moved, renamed, ' +
            'changed or deleted since): choose it again';
      case 'NotReadableError':
        return 'the browser may not read it: you may not have permission to read it, another ' +
            'program may hold it, or it is a folder';
      case 'SecurityError':
        return 'the browser refuses to read it, for its own safety';
      case 'AbortError':
        return 'reading it was stopped';
      default:
        return `the browser could not read it (${(error && error.message) || error})`;
    }
  }

  // Members of archives that are plainly not modules, by their name's end.
  const notModules = /\.(txt|nfo|diz|doc|me|1st|md|htm|html|pdf|rtf|info|ico|png|jpe?g|gif|bmp|iff|ilbm|lbm|exe|com|bat|url|sfv|md5|sha1|wav|mp3|ogg|flac)$|^readme$|^file_id$/i;

  // --- Status and progress -----------------------------------------------------

  const queue = {
    batches: [],  // files waiting, batch by batch
    total: 0,     // files of the batches since the queue was last empty
    done: 0,
    running: false,
  };

  function say(text) {
    statusLine.textContent = text;
  }

  function counts() {
    const count = {converted: 0, opened: 0, refused: 0, skipped: 0};
    for (const row of rows.values()) {
      ++count[row.kind];
    }
    return count;
  }

  function summary() {
    const count = counts();
    if (rows.size === 0) {
      return 'Ready: drop modules here or choose them.';
    }
    const parts = [];
    if (count.converted) {
      parts.push(`${count.converted.toLocaleString('en')} converted`);
    }
    if (count.opened) {
      parts.push(`${plural(count.opened, 'Quarvel module')} opened`);
    }
    if (count.refused) {
      parts.push(`${count.refused.toLocaleString('en')} not converted`);
    }
    if (count.skipped) {
      parts.push(`${count.skipped.toLocaleString('en')} skipped`);
    }
    return `Ready. ${plural(rows.size, 'file')} on the list: ${parts.join(', ')}.`;
  }

  function listChanged() {
    listActions.hidden = rows.size === 0;
    document.getElementById('download-all').disabled =
        ![...rows.values()].some((row) => row.download);
    if (!queue.running) {
      say(summary());
    }
  }

  // --- Waveforms -----------------------------------------------------------

  function drawWave(canvas, sample) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.fillStyle = getComputedStyle(canvas).getPropertyValue('--wave') || '#1d5fbf';
    const middle = height / 2;
    for (let x = 0; x < width; ++x) {
      const from = Math.floor((x * sample.length) / width);
      const to = Math.max(from + 1, Math.floor(((x + 1) * sample.length) / width));
      let low = 127;
      let high = -128;
      // From the column before's last byte on, so that steps show as lines.
      for (let k = Math.max(0, from - 1); k < to; ++k) {
        low = Math.min(low, sample[k]);
        high = Math.max(high, sample[k]);
      }
      const top = middle - (high / 128) * middle;
      const bottom = middle - (low / 128) * middle;
      context.fillRect(x, top, 1, Math.max(1, bottom - top));
    }
  }

  // Every waveform on the page and its sample, drawn again in the colours
  // of a scheme the user switches to.
  const waves = new Map();
  window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
    for (const [canvas, sample] of waves) {
      if (canvas.isConnected) {
        drawWave(canvas, sample);
      } else {
        waves.delete(canvas);
      }
    }
  });

  // qvlinfo's listing, line by line, with a picture of each sample that has
  // bytes beside its row (the rows under the column heading, numbered 1 to
  // 31). Wider than a phone: it scrolls sideways in its own box, and says so.
  function listingView(listing, samples, name) {
    const view = element('div', {className: 'listing', tabindex: '0', role: 'region',
                                 'aria-label': `Listing of ${name}`});
    const lines = listing.replace(/\n$/, '').split('\n');
    const heading = lines.findIndex((line) => line.startsWith('Sample '));
    const pending = [];
    lines.forEach((text, index) => {
      const row = element('div', {className: 'line'}, text);
      const number = index - heading;
      const sample = heading >= 0 && number >= 1 && number <= samples.length &&
          parseInt(text, 10) === number ? samples[number - 1] : null;
      if (sample && sample.length > 0) {
        const canvas = element('canvas', {role: 'img',
                                          'aria-label': `Waveform of sample ${number}`});
        row.append(canvas);
        pending.push([canvas, sample]);
      }
      view.append(row);
    });
    const hint = element('p', {className: 'scroll-hint', hidden: ''},
                         'The listing is wider than the screen: scroll it sideways.');
    view.hint = hint;
    // Drawn once laid out, at the size the style gives them.
    requestAnimationFrame(() => {
      pending.forEach(([canvas, sample]) => {
        drawWave(canvas, sample);
        waves.set(canvas, sample);
      });
      showScrollHint(view);
    });
    return [hint, view];
  }

  // The line over a listing that says it scrolls, where it does.
  function showScrollHint(view) {
    view.hint.hidden = view.scrollWidth <= view.clientWidth;
  }

  let resized = false;
  window.addEventListener('resize', () => {
    if (!resized) {
      resized = true;
      requestAnimationFrame(() => {
        resized = false;
        document.querySelectorAll('.listing').forEach(showScrollHint);
      });
    }
  });

  const {player, formatLength} = qvlPlayer;

  // --- Rows ----------------------------------------------------------------------

  // Where the rows of the batch being converted go: at the top, in the
  // order their files were given.
  const placement = {before: null};

  function removeRow(row) {
    if (player.row === row) {
      player.stop();
    }
    if (placement.before === row.item) {
      placement.before = row.item.nextElementSibling;
    }
    for (const url of row.urls) {
      URL.revokeObjectURL(url);
    }
    row.item.remove();
    rows.delete(row.label);
  }

  // A row for a file called label on the list: kind is converted, opened,
  // refused or skipped; outcome says what became of it.
  function addRow(label, kind, outcome) {
    const old = rows.get(label);
    if (old) {
      removeRow(old);
    }
    const title = element('h3', {className: 'row-name', tabindex: '-1'}, breakableName(label));
    const actions = element('div', {className: 'row-actions'});
    const item = element('li', {className: `row ${kind}`},
                         element('div', {className: 'row-head'}, title,
                                 element('p', {className: 'row-outcome'}, outcome),
                                 actions));
    const row = {label, kind, item, title, actions, urls: [], download: null, length: null};
    const remove = element('button', {type: 'button', className: 'secondary remove'},
                           'Remove', hidden(` ${label}`));
    remove.addEventListener('click', () => {
      // Focus goes to the row below, or the one above, or the file button.
      const next = item.nextElementSibling || item.previousElementSibling;
      removeRow(row);
      listChanged();
      (next ? next.querySelector('.row-name') : document.getElementById('choose-files')).focus();
    });
    actions.append(remove);
    results.insertBefore(item, placement.before && placement.before.parentNode === results
                                 ? placement.before : null);
    rows.set(label, row);
    return row;
  }

  function addDownload(row, name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    row.urls.push(url);
    row.download = {name, bytes};
    row.actions.prepend(element('a', {className: 'button download', href: url, download: name},
                                'Download', hidden(` ${name}`)));
  }

  // Play for a row, with the song's length beside it once the player has
  // said it; module() gives the ProTracker module to play.
  function addPlayer(row, module) {
    let rebuilt = null;
    const button = element('button', {type: 'button', className: 'secondary play'},
                           'Play', hidden(` ${row.label}`));
    const length = element('span', {className: 'song-length'});
    row.module = () => {
      rebuilt = rebuilt || module();
      return rebuilt;
    };
    row.setPlaying = (state) => {
      button.firstChild.textContent = state === 'playing' ? 'Pause' : 'Play';
      button.dataset.state = state;
    };
    row.showLength = (seconds) => {
      row.length = seconds;
      length.textContent = `Length ${formatLength(seconds)}`;
      length.dataset.seconds = String(seconds);
    };
    row.showProblem = (problem) => {
      length.textContent = problem;
    };
    button.addEventListener('click', () => {
      if (player.row !== row) {
        player.play(row);
      } else if (player.paused) {
        player.resume();
      } else {
        player.pause();
      }
    });
    row.actions.prepend(button);
    row.item.querySelector('.row-outcome').append(' ', length);
  }

  // The report and, when there is one, the listing, folded under the row;
  // the listing is made when it is first unfolded.
  function addDetails(row, report, listing, samples) {
    const summaryText = listing ? 'Report and listing' : 'Report';
    const details = element('details', {className: 'row-more'},
                            element('summary', {}, summaryText, hidden(` of ${row.label}`)),
                            element('pre', {className: 'report'}, report));
    if (listing) {
      details.addEventListener('toggle', () => {
        const view = details.querySelector('.listing');
        if (details.open && !view) {
          details.append(...listingView(listing, samples(), row.label));
        } else if (details.open) {
          showScrollHint(view);
        }
      });
    }
    row.item.append(details);
  }

  // --- Files ------------------------------------------------------------------

  function showConversion(qvl, label, name, bytes) {
    const started = performance.now();
    const run = qvl.convert(bytes, name);
    const milliseconds = performance.now() - started;
    let row;
    if (run.target) {
      const warnings = run.report.split('\n').filter((line) => line.startsWith('Warning: '));
      row = addRow(label, 'converted',
                   `Converted to ${run.targetName}, ${plural(run.target.length, 'byte')}` +
                   (warnings.length ? `, with ${plural(warnings.length, 'warning')}.` : '.'));
      row.item.dataset.convertMs = milliseconds.toFixed(2);
      addDownload(row, run.targetName, run.target);
      addPlayer(row, () => qvl.rebuild(run.target, run.targetName).target);
      addDetails(row, run.report, run.listing, () => qvl.sampleBytes(run.target));
    } else {
      row = addRow(label, 'refused', `Not converted: ${refusalWords(lastLine(run.report))}`);
      addDetails(row, run.report, null);
    }
    return row;
  }

  // A Quarvel module: qvlinfo's listing and problems, and the ProTracker
  // module that qvl2mod rebuilds from it, to download and to play.
  function showQuarvel(qvl, label, name, bytes) {
    const info = qvl.inspect(bytes, name);
    const rebuilt = qvl.rebuild(bytes, name);
    // qvlinfo ends its listing with "OK", or with "Problems:" and one
    // indented line for each.
    const lines = info.report.split('\n');
    const heading = lines.indexOf('Problems:');
    const problems = heading < 0 ? [] : lines.slice(heading + 1).filter((line) => line.trim());
    const isListed = heading >= 0 || lines.includes('OK');
    if (!rebuilt.target && !isListed) {
      const why = lastLine(info.report || rebuilt.report);
      const module = why.match(/^(.*) is a ProTracker module, not a Quarvel module/);
      const row = addRow(label, 'refused', module
        ? `Not opened: ${module[1]} is a ProTracker module, not a Quarvel module. Give it a ` +
          'name ending in .mod and drop it again, and the page converts it.'
        : `Not opened: ${why}`);
      addDetails(row, `${info.report}\n${rebuilt.report}`, null);
      return row;
    }
    const found = problems.length
      ? `with ${plural(problems.length, 'problem')} (${problems[0].trim()}${
          problems.length > 1 ? '; see the listing' : ''})`
      : 'with no problems';
    const made = rebuilt.target
      ? `rebuilt as ${rebuilt.targetName}, ${plural(rebuilt.target.length, 'byte')}.`
      : `not rebuilt: ${lastLine(rebuilt.report)}`;
    const row = addRow(label, 'opened', `Quarvel module ${found}; ${made}`);
    if (rebuilt.target) {
      addDownload(row, rebuilt.targetName, rebuilt.target);
      addPlayer(row, () => rebuilt.target);
    }
    addDetails(row, rebuilt.report, info.report, () => qvl.sampleBytes(bytes));
    return row;
  }

  // A file or an archive's member, called label on the list and name as a
  // file; an archive's members each get a row of their own.
  async function showFile(qvl, label, name, bytes, depth) {
    const format = archiveFormatOf(bytes);
    if (format && depth < kArchiveDepth) {
      const opened = await qvlArchive.openArchive(bytes, name, {memberLimit: kMemberLimit,
                                                     totalLimit: kUnpackedLimit});
      if (opened.damaged || opened.members.length === 0) {
        const why = opened.damaged ? `the ${format} archive is damaged (${opened.damaged}).`
                                   : `the ${format} archive holds no files.`;
        addRow(label, 'refused', `Not opened: ${why}`);
        return;
      }
      for (const member of opened.members) {
        const memberLabel = `${label} › ${member.path}`;
        const memberName = baseName(member.path);
        if (member.skipped) {
          addRow(memberLabel, 'skipped', `Skipped: ${member.skipped}.`);
        } else if (notModules.test(memberName)) {
          addRow(memberLabel, 'skipped', 'Skipped: not a module, by its name.');
        } else if (!memberName || memberName === '.' || memberName === '..' ||
                   memberName.includes('\0')) {
          addRow(memberLabel, 'skipped', 'Skipped: it has no name as a file.');
        } else {
          await showFile(qvl, memberLabel, memberName, member.bytes, depth + 1);
        }
      }
      return;
    }
    if (/\.qvl$/i.test(name)) {
      showQuarvel(qvl, label, name, bytes);
    } else {
      showConversion(qvl, label, name, bytes);
    }
  }

  function archiveFormatOf(bytes) {
    return qvlArchive.archiveFormat(bytes);
  }

  // file's bytes: as many as a command reads, or the whole of an archive;
  // size is what the browser said the file's size was when it was given.
  async function readFile(qvl, file, size) {
    const moduleLimit = Math.max(qvl.inputLimit('qvlconv'), qvl.inputLimit('qvlinfo'));
    const headLimit = Math.max(moduleLimit, 512);
    const head = new Uint8Array(await file.slice(0, headLimit).arrayBuffer());
    // The browser knew the file's size when it was chosen; fewer bytes now
    // mean it is no longer that file.
    const changed = {name: 'changed'};
    if (head.length < Math.min(size, headLimit)) {
      throw changed;
    }
    if (!archiveFormatOf(head) || size <= head.length) {
      return head;
    }
    if (size > kArchiveLimit) {
      return {tooLarge: size};
    }
    const whole = new Uint8Array(await file.arrayBuffer());
    if (whole.length < size) {
      throw changed;
    }
    return whole;
  }

  const ready = loadConverter(createQvlModule).then((loaded) => {
    say(summary());
    return loaded;
  }, (error) => {
    say(`The converter could not be loaded: ${error.message || error}`);
    throw error;
  });

  async function convertBatch(qvl, files) {
    placement.before = results.firstElementChild;
    const before = new Set(rows.values());
    for (const {file, size} of files) {
      say(`Converting ${file.name} (${queue.done + 1} of ${queue.total})…`);
      progress.max = queue.total;
      progress.value = queue.done;
      let bytes;
      try {
        bytes = await readFile(qvl, file, size);
      } catch (error) {
        addRow(file.name, 'refused', `Not converted: ${readFailure(error)}.`);
        ++queue.done;
        continue;
      }
      if (bytes.tooLarge) {
        addRow(file.name, 'refused',
               `Not opened: at ${plural(bytes.tooLarge, 'byte')} the archive is larger than ` +
               'the page opens; unpack it on your computer and drop the modules here.');
      } else {
        await showFile(qvl, file.name, file.name, bytes, 0);
      }
      ++queue.done;
      listChanged();
    }
    // Focus and the view go to the batch's first row.
    const first = [...results.children].find((item) =>
      [...rows.values()].some((row) => row.item === item && !before.has(row)));
    if (first) {
      first.querySelector('.row-name').focus({preventScroll: true});
      first.scrollIntoView({block: 'nearest'});
    }
  }

  // Batches are converted one after another: one chosen while another is
  // converted waits for it, and its rows go above the other's.
  async function convertFiles(files) {
    // The size now, as the file was when it was given.
    const list = Array.from(files, (file) => ({file, size: file.size}));
    if (list.length === 0) {
      return;
    }
    queue.batches.push(list);
    queue.total += list.length;
    progress.max = queue.total;
    progress.hidden = false;
    if (queue.running) {
      return;
    }
    queue.running = true;
    try {
      const qvl = await ready;
      while (queue.batches.length) {
        await convertBatch(qvl, queue.batches.shift());
      }
    } finally {
      queue.running = false;
      queue.total = 0;
      queue.done = 0;
      progress.hidden = true;
      listChanged();
    }
  }

  // --- Zip of the list -------------------------------------------------------------

  // Every download the list offers, each under its own name: an archive's
  // member in its folder there, two targets of one name told apart.
  function zipOfList() {
    const entries = {};
    for (const row of [...rows.values()].reverse()) {
      if (!row.download) {
        continue;
      }
      const parts = row.label.split(' › ');
      const folder = parts.length > 1 ? parts[parts.length - 1].split('/').slice(0, -1) : [];
      const name = [...folder, row.download.name].join('/');
      let unique = name;
      for (let copy = 2; unique in entries; ++copy) {
        const dot = name.lastIndexOf('.');
        unique = `${name.slice(0, dot)} (${copy})${name.slice(dot)}`;
      }
      entries[unique] = row.download.bytes;
    }
    return fflate.zipSync(entries);
  }

  document.getElementById('download-all').addEventListener('click', () => {
    const url = URL.createObjectURL(new Blob([zipOfList()], {type: 'application/zip'}));
    const link = element('a', {href: url, download: 'quarvel-modules.zip'});
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  });

  document.getElementById('clear-all').addEventListener('click', () => {
    for (const row of [...rows.values()]) {
      removeRow(row);
    }
    listChanged();
    document.getElementById('choose-files').focus();
  });

  // --- Input -----------------------------------------------------------------

  document.getElementById('choose-files').addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    const files = Array.from(fileInput.files);
    fileInput.value = '';
    convertFiles(files);
  });

  // The whole page takes dropped files; a file dropped anywhere else would
  // make the browser open it in place of the page. While something is
  // dragged over the page it says what a drop does; the browser says
  // nothing when the drag leaves the window, so the words go when it stops
  // saying that the drag is over.
  let dragEnds = 0;
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
    clearTimeout(dragEnds);
    dragEnds = setTimeout(() => document.body.classList.remove('dragging'), 300);
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    clearTimeout(dragEnds);
    document.body.classList.remove('dragging');
    const transfer = event.dataTransfer;
    if (transfer.files.length > 0) {
      convertFiles(transfer.files);
    } else if (!queue.running) {
      say(Array.from(transfer.types).includes('text/uri-list')
        ? 'That was a link: the page takes files. Save what it links to on your computer, ' +
          'then drop the file here.'
        : 'That was text: the page takes files, modules and the archives they come in.');
    }
  });

  // Once loaded, the page works offline: the service worker keeps a copy of
  // every file of it (not from file://, where there is nothing to fetch).
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }
})();
