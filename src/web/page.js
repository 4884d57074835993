// The page: files dropped or chosen are converted in turn with the API of
// qvl.js; each gets its report, a download link, qvlinfo's listing with a
// small picture of each sample beside its row, and a player for the module
// that qvl2mod rebuilds from the target, so that one hears what the .qvl
// keeps. A classic script, so that the page also opens from a file://
// address.
(function () {
  'use strict';

  const statusLine = document.getElementById('status');
  const results = document.getElementById('results');
  const dropZone = document.getElementById('drop-zone');
  const fileInput = document.getElementById('file-input');
  const allTargets = document.getElementById('all-targets');

  // Every target made so far, for the zip of them all.
  const targets = [];

  function say(text) {
    statusLine.textContent = text;
  }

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

  function downloadLink(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    return element('a', {className: 'button', href: url, download: name}, `Download ${name}`);
  }

  function plural(count, word) {
    return `${count.toLocaleString('en')} ${word}${count === 1 ? '' : 's'}`;
  }

  // The report's last line says why a file was refused.
  function lastLine(report) {
    const lines = report.split('\n').filter((line) => line !== '');
    return lines.length ? lines[lines.length - 1] : '';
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

  // qvlinfo's listing, line by line, with a picture of each sample that has
  // bytes beside its row (the rows under the column heading, numbered 1 to
  // 31).
  function listingView(listing, samples) {
    const view = element('div', {className: 'listing', tabindex: '0', role: 'region',
                                 'aria-label': 'Listing'});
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
    // Drawn once laid out, at the size the style gives them.
    requestAnimationFrame(() => pending.forEach(([canvas, sample]) => drawWave(canvas, sample)));
    return view;
  }

  // --- Player --------------------------------------------------------------

  // chiptune3's module. In the page of one file (qvlconv.html) it is in the
  // page as text, since from a file:// address a module loads only from a
  // blob: address and a worklet only from a data: one.
  function loadPlayerModule() {
    const embedded = document.getElementById('player-module');
    if (!embedded) {
      return import('./chiptune3/chiptune3.js');
    }
    globalThis.qvlconvPlayerWorklet = 'data:text/javascript,' +
        encodeURIComponent(document.getElementById('player-worklet').textContent);
    return import(URL.createObjectURL(new Blob([embedded.textContent],
                                               {type: 'text/javascript'})));
  }

  // One player for the page, made on the first press of Play: browsers let
  // sound start only after the user asks for it.
  const player = {
    instance: null,
    playing: null,  // the result whose module plays

    async get() {
      if (!this.instance) {
        const {ChiptuneJsPlayer} = await loadPlayerModule();
        const instance = new ChiptuneJsPlayer({repeatCount: 0});
        await new Promise((resolve) => instance.onInitialized(resolve));
        instance.onMetadata((meta) => this.playing && this.playing.showLength(meta.dur));
        instance.onEnded(() => this.stopped());
        instance.onError(() => {
          if (this.playing) {
            this.playing.showLength(null, 'The player could not play this module.');
          }
          this.stopped();
        });
        this.instance = instance;
      }
      return this.instance;
    },

    async play(control) {
      this.stop();
      const module = control.module();
      if (!module) {
        control.showLength(null, 'The module could not be rebuilt from the target to play it.');
        return;
      }
      this.playing = control;
      control.setPlaying(true);
      try {
        const instance = await this.get();
        if (instance.context.state === 'suspended') {
          await instance.context.resume();
        }
        // Stop may have been pressed while the player loaded.
        if (this.playing === control) {
          instance.play(module.buffer);
        }
      } catch (error) {
        control.showLength(null, `The player could not be loaded: ${error.message}`);
        this.stopped();
      }
    },

    stop() {
      if (this.instance) {
        this.instance.stop();
      }
      this.stopped();
    },

    stopped() {
      if (this.playing) {
        this.playing.setPlaying(false);
        this.playing = null;
      }
    },
  };

  function formatLength(seconds) {
    const minutes = Math.floor(seconds / 60);
    return `${minutes}:${(seconds - minutes * 60).toFixed(2).padStart(5, '0')}`;
  }

  function playerControls(qvl, target, targetName) {
    let rebuilt = null;
    const button = element('button', {type: 'button', className: 'secondary play',
                                      'aria-pressed': 'false'}, 'Play');
    const length = element('span', {className: 'song-length', 'aria-live': 'polite'});
    const control = {
      module() {
        rebuilt = rebuilt || qvl.rebuild(target, targetName).target;
        return rebuilt;
      },
      setPlaying(on) {
        button.textContent = on ? 'Stop' : 'Play';
        button.setAttribute('aria-pressed', String(on));
      },
      showLength(seconds, problem) {
        length.textContent = problem || `Length ${formatLength(seconds)}`;
        if (seconds !== null) {
          length.dataset.seconds = String(seconds);
        }
      },
    };
    button.addEventListener('click', () => {
      if (player.playing === control) {
        player.stop();
      } else {
        player.play(control);
      }
    });
    return [button, length];
  }

  // --- Converting ------------------------------------------------------------

  function showResult(qvl, name, run, milliseconds) {
    const item = element('li', {className: 'result'});
    item.append(element('h3', {}, name));
    const outcome = element('p', {className: 'outcome'});
    item.append(outcome);
    if (run.target) {
      item.classList.add('converted');
      const warnings = run.report.split('\n').filter((line) => line.startsWith('Warning: '));
      outcome.textContent = `Converted to ${run.targetName} (${plural(run.target.length, 'byte')})` +
          (warnings.length ? `, with ${plural(warnings.length, 'warning')}: see the report.` : '.');
      item.dataset.convertMs = milliseconds.toFixed(2);
      item.append(element('p', {className: 'actions'},
                          downloadLink(run.targetName, run.target, 'application/octet-stream'),
                          ...playerControls(qvl, run.target, run.targetName)));
      targets.push({name: run.targetName, bytes: run.target});
    } else {
      item.classList.add('refused');
      outcome.textContent = `Not converted: ${lastLine(run.report)}`;
    }
    item.append(element('details', {open: ''}, element('summary', {}, 'Report'),
                        element('pre', {className: 'report'}, run.report)));
    if (run.listing) {
      item.append(element('details', {open: ''}, element('summary', {}, 'Listing'),
                          listingView(run.listing, qvl.sampleBytes(run.target))));
    }
    results.append(item);
    allTargets.hidden = targets.length < 2;
    return item;
  }

  function showUnreadable(name, error) {
    const item = element('li', {className: 'result refused'}, element('h3', {}, name),
                         element('p', {className: 'outcome'},
                                 `Not converted: the file could not be read (${error.message}).`));
    results.append(item);
  }

  const ready = loadConverter(createQvlModule).then((loaded) => {
    say('Ready: drop modules here or choose them.');
    return loaded;
  }, (error) => {
    say(`The converter could not be loaded: ${error.message || error}`);
    throw error;
  });

  async function convertFiles(files) {
    const qvl = await ready;
    const list = Array.from(files);
    let converted = 0;
    for (const [index, file] of list.entries()) {
      say(`Converting ${file.name} (${index + 1} of ${list.length})…`);
      let bytes;
      try {
        // No command reads more than this of a file.
        bytes = new Uint8Array(await file.slice(0, qvl.inputLimit('qvlconv')).arrayBuffer());
      } catch (error) {
        showUnreadable(file.name, error);
        continue;
      }
      const started = performance.now();
      const run = qvl.convert(bytes, file.name);
      const milliseconds = performance.now() - started;
      if (showResult(qvl, file.name, run, milliseconds).classList.contains('converted')) {
        ++converted;
      }
    }
    say(`${converted} of ${plural(list.length, 'file')} converted.`);
  }

  // --- Zip of all targets ------------------------------------------------------

  function zipOfTargets() {
    const entries = {};
    for (const {name, bytes} of targets) {
      // Two sources can have the same target name (song.mod, song.MOD).
      let unique = name;
      for (let copy = 2; unique in entries; ++copy) {
        const dot = name.lastIndexOf('.');
        unique = `${name.slice(0, dot)} (${copy})${name.slice(dot)}`;
      }
      entries[unique] = bytes;
    }
    return fflate.zipSync(entries);
  }

  document.getElementById('download-all').addEventListener('click', () => {
    const link = element('a', {href: URL.createObjectURL(new Blob([zipOfTargets()],
                                                                  {type: 'application/zip'})),
                               download: 'quarvel-modules.zip'});
    document.body.append(link);
    link.click();
    link.remove();
  });

  // --- Input -----------------------------------------------------------------

  document.getElementById('choose-files').addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    const files = Array.from(fileInput.files);
    fileInput.value = '';
    convertFiles(files);
  });
  // The whole page takes dropped files; a file dropped anywhere else would
  // make the browser open it in place of the page.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (!event.relatedTarget) {
      dropZone.classList.remove('dragging');
    }
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    dropZone.classList.remove('dragging');
    convertFiles(event.dataTransfer.files);
  });

  // Once loaded, the page works offline: the service worker keeps a copy of
  // every file of it (not from file://, where there is nothing to fetch).
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }
})();
