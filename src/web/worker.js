// The page's worker: all that takes time is done here, off the page's own
// thread, so that the page answers while a large archive converts. It reads
// the files given to the page, opens the archives among them (archive.js),
// runs the three commands on every file and member (qvl.js over the
// WebAssembly module) and tells the page what became of each, one row at a
// time, as each is done; and it rebuilds modules to play, reads samples for
// the waveforms and zips the list's downloads when the page asks.
//
// The page says:
//   {type: 'files', batch, files: [{file, size}]}  File objects as given, and
//                                                  their size then; batches
//                                                  are done in turn
//   {type: 'stop'}                                 nothing more of what was given
//   {type: 'rebuild', request, quarvel: {name, blob}}   answered {module}
//   {type: 'samples', request, quarvel: {name, blob}}   answered {samples}
//   {type: 'zip', request, entries: [[path, blob]]}     answered {zip}
// The worker says:
//   {type: 'ready', packers} or {type: 'failed', message}
//   {type: 'progress', batch, verb, label, done, total}  before each file or member
//   {type: 'row', batch, row}                            as each is done
//   {type: 'batchDone', batch}
//   {type: 'idle', left}        all given is done; left: how many were not,
//                               after a stop
//   {type: 'answer', request, ...}
//
// A row: {label, kind, outcome, report, listing, download: {name, blob},
// quarvel: {name, blob} (the Quarvel module, to rebuild or list samples
// of), module (a Blob of the module to play, when there is one already),
// convertMs}; kind is converted, warned (converted, with warnings), opened
// (a Quarvel module), problems (one with problems), refused (not converted),
// unopened (a Quarvel module or an archive that could not be opened) or
// skipped.
//
// A classic worker script: served, it loads the converter's scripts beside
// it; in the page of one file they come written in front of it.
(function () {
  'use strict';

  if (typeof self.loadConverter === 'undefined') {
    importScripts('qvlweb.js', 'fflate.js', 'qvl.js', 'archive.js');
  }

  // The most the page reads of one file that is an archive, and what the
  // members of one archive may unpack to.
  const kArchiveLimit = 64 * 1024 * 1024;
  const kMemberLimit = 16 * 1024 * 1024;
  const kUnpackedLimit = 256 * 1024 * 1024;
  // Archives inside archives are opened this deep.
  const kArchiveDepth = 3;

  // Files that are plainly not modules, by their name's end.
  const notModules = /\.(txt|nfo|diz|doc|me|1st|md|htm|html|pdf|rtf|info|ico|png|jpe?g|gif|bmp|iff|ilbm|lbm|exe|com|bat|url|sfv|md5|sha1|wav|mp3|ogg|flac)$|^readme$|^file_id$/i;

  // One formatter for the worker: toLocaleString makes one at each call.
  const numberFormat = new Intl.NumberFormat('en');

  function plural(count, word, many) {
    return `${numberFormat.format(count)} ${count === 1 ? word : many || `${word}s`}`;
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
  // speak of what the command cannot do, what the user can do instead. The
  // page's build has no unpacking helper, so a packer that the command
  // unpacks with it is named as one that this build cannot unpack; one
  // that no build unpacks as one to unpack first.
  function refusalWords(line) {
    const helper = line.match(/^(.*) is packed with (.*), which .* cannot unpack!$/);
    if (helper) {
      return `${helper[1]} is packed with ${helper[2]}, which the page cannot unpack. ` +
          'The qvlconv command on your computer unpacks and converts it; or unpack it there ' +
          'and drop the unpacked module here.';
    }
    const neither = line.match(/^(.*) is packed with (.*); unpack it first!$/);
    if (neither) {
      return `${neither[1]} is packed with ${neither[2]}, which neither the page nor the ` +
          `qvlconv command unpacks: unpack it with a program for ${neither[2]} and drop the ` +
          'unpacked module here.';
    }
    // A song of two files without its sample file, and a sample file
    // without its song: what to drop together.
    const apart = line.match(/^(.*) keeps its samples in another file \((.*)\), which is not there!$/);
    if (apart) {
      return `${apart[1]} keeps its samples in another file, ${baseName(apart[2])}: drop the two ` +
          'together, or a zip that holds both.';
    }
    const samples = line.match(/^(.*) holds the samples of a song in another file, which is not there!$/);
    if (samples) {
      return `${samples[1]} holds the samples of a song in another file (such as P61.NAME or ` +
          'MFP.NAME for SMP.NAME): drop the two together, or a zip that holds both.';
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

  // --- One file ----------------------------------------------------------------

  function quarvelOf(name, bytes) {
    return {name, blob: new Blob([bytes], {type: 'application/octet-stream'})};
  }

  function conversionRow(qvl, label, name, bytes, beside) {
    const started = performance.now();
    const run = qvl.convert(bytes, name, beside);
    const convertMs = performance.now() - started;
    if (!run.target) {
      return {label, kind: 'refused', report: run.report,
              outcome: `Not converted: ${refusalWords(lastLine(run.report))}`};
    }
    const warnings = run.report.split('\n').filter((line) => line.startsWith('Warning: '))
                                       .map((line) => line.slice('Warning: '.length));
    const made = `Converted to ${run.targetName}, ${plural(run.target.length, 'byte')}`;
    const outcome = warnings.length === 0 ? `${made}.`
      : warnings.length === 1 ? `${made}, with 1 warning: ${warnings[0]}.`
      : `${made}, with ${warnings.length} warnings, the first: ${warnings[0]}.`;
    const target = quarvelOf(run.targetName, run.target);
    return {label, kind: warnings.length ? 'warned' : 'converted', outcome, report: run.report,
            listing: run.listing, download: target, quarvel: target, convertMs};
  }

  // A Quarvel module: qvlinfo's listing and problems, and the ProTracker
  // module that qvl2mod rebuilds from it, to download and to play.
  function quarvelRow(qvl, label, name, bytes) {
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
      return {label, kind: 'unopened', report: `${info.report}\n${rebuilt.report}`,
              outcome: module
                ? `Not opened: ${module[1]} is a ProTracker module, not a Quarvel module. ` +
                  'Give it a name ending in .mod and drop it again, and the page converts it.'
                : `Not opened: ${why}`};
    }
    const found = problems.length
      ? `with ${plural(problems.length, 'problem')} (${problems[0].trim()}${
          problems.length > 1 ? '; see the listing' : ''})`
      : 'with no problems';
    const made = rebuilt.target
      ? `rebuilt as ${rebuilt.targetName}, ${plural(rebuilt.target.length, 'byte')}.`
      : `not rebuilt: ${lastLine(rebuilt.report)}`;
    const row = {label, kind: problems.length ? 'problems' : 'opened',
                 outcome: `Quarvel module ${found}; ${made}`, report: rebuilt.report,
                 listing: info.report, quarvel: quarvelOf(name, bytes)};
    if (rebuilt.target) {
      row.download = quarvelOf(rebuilt.targetName, rebuilt.target);
      row.module = row.download.blob;
    }
    return row;
  }

  // --- The files given, in turn ------------------------------------------------

  const work = {
    batches: [],  // {batch, files} waiting
    running: false,
    stopping: false,
    total: 0,     // files and members of what is given, as far as known
    done: 0,
    batch: 0,     // the batch being done
  };

  function say(message, transfer) {
    self.postMessage(message, transfer || []);
  }

  function progress(verb, label) {
    say({type: 'progress', batch: work.batch, verb, label, done: work.done, total: work.total});
  }

  function finish(row) {
    ++work.done;
    say({type: 'row', batch: work.batch, row});
  }

  // Lets the worker read what the page said meanwhile (a stop, a request)
  // before it goes on: a message to itself, which is not held back as a
  // timer would be.
  const turns = new MessageChannel();
  const waiting = [];
  turns.port1.onmessage = () => waiting.shift()();
  function nextTurn() {
    return new Promise((resolve) => {
      waiting.push(resolve);
      turns.port2.postMessage(null);
    });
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
    if (!qvlArchive.archiveFormat(head) || size <= head.length) {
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

  // --- Songs of two files ------------------------------------------------------

  // Letters of ASCII in small letters, as the command matches names.
  function asciiLower(name) {
    return name.replace(/[A-Z]/g, (letter) => letter.toLowerCase());
  }

  // Which entry of a group (the files given together, or an archive's
  // members) is the sample file of which song beside it, in its folder, as
  // the command looks for it: song's index -> sample file's.
  function sampleFilePairs(qvl, entries) {
    const byName = new Map();
    entries.forEach((entry, index) => {
      const key = `${entry.folder}/${asciiLower(entry.name)}`;
      if (!byName.has(key)) {
        byName.set(key, index);
      }
    });
    const pairs = new Map();
    const taken = new Set();
    entries.forEach((entry, index) => {
      if (!entry.name || notModules.test(entry.name)) {
        return;
      }
      for (const candidate of qvl.sampleFileNames(entry.name)) {
        const found = byName.get(`${entry.folder}/${asciiLower(candidate)}`);
        if (found !== undefined && found !== index && !taken.has(found)) {
          pairs.set(index, found);
          taken.add(found);
          return;
        }
      }
    });
    return pairs;
  }

  // A group's entries ({label, name, folder, load: async () => {bytes} or
  // {row}}), each shown in turn; a song's sample file goes with it, and its
  // row follows the song's: when the song read its samples from it, it is
  // no file of its own.
  async function showGroup(qvl, entries, depth) {
    const pairs = sampleFilePairs(qvl, entries);
    const sampleFiles = new Set(pairs.values());
    for (const [index, entry] of entries.entries()) {
      if (work.stopping) {
        return;
      }
      if (sampleFiles.has(index)) {
        continue;  // shown behind its song
      }
      const loaded = await entry.load();
      if (!pairs.has(index) || loaded.row) {
        await showLoaded(qvl, entry, loaded, depth);
        if (pairs.has(index)) {
          await showLoaded(qvl, entries[pairs.get(index)],
                           await entries[pairs.get(index)].load(), depth);
        }
        continue;
      }
      const sample = entries[pairs.get(index)];
      const sampleLoaded = await sample.load();
      const beside = sampleLoaded.bytes && !qvlArchive.archiveFormat(sampleLoaded.bytes)
        ? [{name: sample.name, bytes: sampleLoaded.bytes}] : [];
      const row = await showLoaded(qvl, entry, loaded, depth, beside);
      if (work.stopping) {
        return;
      }
      if (row && row.report && beside.length &&
          row.report.includes(`\nThe samples come from ${sample.name}\n`)) {
        finish({label: sample.label, kind: 'skipped',
                outcome: `Skipped: the samples of ${entry.label}, which were converted with it.`});
      } else {
        await showLoaded(qvl, sample, sampleLoaded, depth);
      }
    }
  }

  async function showLoaded(qvl, entry, loaded, depth, beside) {
    if (loaded.row) {
      finish(loaded.row);
      return loaded.row;
    }
    try {
      return await showFile(qvl, entry.label, entry.name, loaded.bytes, depth, beside);
    } catch (error) {
      // Nothing the page knows of fails so; the file is named, and the rest
      // go on.
      const row = {label: entry.label, kind: 'refused',
                   outcome: `Not converted: the page failed on it (${error.message || error}).`};
      finish(row);
      return row;
    }
  }

  // --- One file or member ------------------------------------------------------

  // A file or an archive's member, called label on the list and name as a
  // file; an archive's members each get a row of their own, and take its
  // place in the count. The row of a file that is no archive is returned.
  async function showFile(qvl, label, name, bytes, depth, beside) {
    const format = qvlArchive.archiveFormat(bytes);
    if (format && depth < kArchiveDepth) {
      progress('Opening', label);
      const opened = await qvlArchive.openArchive(bytes, name, {memberLimit: kMemberLimit,
                                                                totalLimit: kUnpackedLimit});
      if (opened.damaged || opened.members.length === 0) {
        const why = opened.damaged ? `the ${format} archive is damaged (${opened.damaged}).`
                                   : `the ${format} archive holds no files.`;
        finish({label, kind: 'unopened', outcome: `Not opened: ${why}`});
        return;
      }
      work.total += opened.members.length - 1;
      await showGroup(qvl, opened.members.map((member) => {
        const memberLabel = `${label} › ${member.path}`;
        const memberName = baseName(member.path);
        const folder = member.path.slice(0, member.path.length - memberName.length);
        let load;
        if (member.skipped) {
          load = {row: {label: memberLabel, kind: 'skipped', outcome: `Skipped: ${member.skipped}.`}};
        } else if (!memberName || memberName === '.' || memberName === '..' ||
                   memberName.includes('\0')) {
          load = {row: {label: memberLabel, kind: 'skipped',
                        outcome: 'Skipped: it has no name as a file.'}};
        } else {
          load = {bytes: member.bytes};
        }
        return {label: memberLabel, name: member.skipped ? '' : memberName, folder,
                load: async () => load};
      }), depth + 1);
      return undefined;
    }
    await nextTurn();
    if (work.stopping) {
      return undefined;
    }
    let row;
    if (notModules.test(name)) {
      row = {label, kind: 'skipped', outcome: 'Skipped: not a module, by its name.'};
    } else if (/\.qvl$/i.test(name)) {
      progress('Opening', label);
      row = quarvelRow(qvl, label, name, bytes);
    } else {
      progress('Converting', label);
      row = conversionRow(qvl, label, name, bytes, beside);
    }
    finish(row);
    return row;
  }

  // A file given, read: {bytes}, or {row} that says why it can't be.
  async function loadGivenFile(qvl, file, size) {
    let bytes;
    try {
      bytes = await readFile(qvl, file, size);
    } catch (error) {
      return {row: {label: file.name, kind: 'refused',
                    outcome: `Not converted: ${readFailure(error)}.`}};
    }
    if (bytes.tooLarge) {
      return {row: {label: file.name, kind: 'unopened',
                    outcome: `Not opened: at ${plural(bytes.tooLarge, 'byte')} the archive is ` +
                        'larger than the page opens; unpack it on your computer and drop the ' +
                        'modules here.'}};
    }
    return {bytes};
  }

  async function run(qvl) {
    work.running = true;
    while (work.batches.length && !work.stopping) {
      const {batch, files} = work.batches.shift();
      work.batch = batch;
      // The files given together are one group, in which a song finds its
      // sample file.
      await showGroup(qvl, files.map(({file, size}) => ({
        label: file.name, name: file.name, folder: '',
        load: async () => {
          try {
            return await loadGivenFile(qvl, file, size);
          } catch (error) {
            return {row: {label: file.name, kind: 'refused',
                          outcome: `Not converted: the page failed on it (${error.message || error}).`}};
          }
        },
      })), 0);
      say({type: 'batchDone', batch});
    }
    say({type: 'idle', left: work.stopping ? work.total - work.done : 0});
    Object.assign(work, {batches: [], running: false, stopping: false, total: 0, done: 0});
  }

  // --- What the page asks for --------------------------------------------------

  async function bytesOf(blob) {
    return new Uint8Array(await blob.arrayBuffer());
  }

  const requests = {
    async rebuild(qvl, {quarvel}) {
      const module = qvl.rebuild(await bytesOf(quarvel.blob), quarvel.name).target;
      return [{module: module && module.buffer}, module ? [module.buffer] : []];
    },
    async samples(qvl, {quarvel}) {
      const samples = qvl.sampleBytes(await bytesOf(quarvel.blob));
      return [{samples}, samples.map((sample) => sample.buffer)];
    },
    async zip(qvl, {entries}) {
      const files = {};
      for (const [path, blob] of entries) {
        files[path] = await bytesOf(blob);
      }
      return [{zip: new Blob([fflate.zipSync(files)], {type: 'application/zip'})}, []];
    },
  };

  // The page learns which packers the command unpacks from the table the
  // command itself obeys; those the page opens itself it does not list.
  function packersNotOpened(qvl) {
    return qvl.packers().filter((packer) => !qvlArchive.formats.includes(packer.name));
  }

  const ready = loadConverter(self.createQvlModule).then((qvl) => {
    say({type: 'ready', packers: packersNotOpened(qvl)});
    return qvl;
  }, (error) => {
    say({type: 'failed', message: error.message || String(error)});
    throw error;
  });

  self.onmessage = async (event) => {
    const message = event.data;
    if (message.type === 'files') {
      work.batches.push({batch: message.batch, files: message.files});
      work.total += message.files.length;
      if (!work.running) {
        work.running = true;
        run(await ready);
      }
    } else if (message.type === 'stop') {
      work.stopping = work.running;
    } else {
      // The page waits for an answer: a failure is one too (nothing that
      // the page asked for).
      let answer = {};
      let transfer = [];
      try {
        [answer, transfer] = await requests[message.type](await ready, message);
      } catch (error) {
        answer = {failed: error.message || String(error)};
      }
      say({type: 'answer', request: message.request, ...answer}, transfer);
    }
  };
})();
