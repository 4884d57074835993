// The converter in JavaScript: convert, inspect and rebuild do what qvlconv,
// qvlinfo and qvl2mod do, on bytes in memory instead of files, with the
// same reports, statuses and targets byte for byte.
//
//   const qvl = await loadConverter(createQvlModule);
//   const run = qvl.convert(bytes, 'song.mod');
//   // run.status 0, run.report as the console shows it, run.targetName
//   // 'song.qvl', run.target its bytes, run.listing what qvlinfo says of it
//   qvl.convert(songBytes, 'P61.intro', [{name: 'SMP.intro', bytes: samples}]);
//   // a song of two files, its sample file beside it
//
// A classic script (it defines loadConverter) and a CommonJS module alike,
// so that the page also works from a file:// address, where module scripts
// cannot load, and node can run it.
(function (root, define) {
  if (typeof module === 'object' && module.exports) {
    module.exports = define();
  } else {
    root.loadConverter = define().loadConverter;
  }
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  // Module text (titles, sample names) is Latin-1; byte for byte, so that
  // 0x80 to 0x9F stay what they are (the decoder called "latin1" is
  // windows-1252).
  function latin1(bytes) {
    let text = '';
    for (let at = 0; at < bytes.length; at += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    }
    return text;
  }

  function indexOfBytes(bytes, pattern, from) {
    search: for (let at = from; at + pattern.length <= bytes.length; ++at) {
      for (let k = 0; k < pattern.length; ++k) {
        if (bytes[at + k] !== pattern[k]) {
          continue search;
        }
      }
      return at;
    }
    return -1;
  }

  // A report as the console shows it: Latin-1, but for the file names the
  // caller gave, which are shown as given (their bytes are UTF-8).
  function decodeReport(bytes, names) {
    const utf8 = new TextEncoder();
    const spans = [];
    for (const name of names) {
      const encoded = utf8.encode(name);
      if (encoded.length === name.length) {
        continue;  // ASCII reads the same either way
      }
      for (let at = indexOfBytes(bytes, encoded, 0); at >= 0;
           at = indexOfBytes(bytes, encoded, at + encoded.length)) {
        spans.push([at, at + encoded.length]);
      }
    }
    spans.sort((a, b) => a[0] - b[0]);
    const fromUtf8 = new TextDecoder();
    let text = '';
    let done = 0;
    for (const [start, end] of spans) {
      if (start >= done) {
        text += latin1(bytes.subarray(done, start)) + fromUtf8.decode(bytes.subarray(start, end));
        done = end;
      }
    }
    return text + latin1(bytes.subarray(done));
  }

  // What a browser gives as a file's name: no directories.
  function checkName(name) {
    if (typeof name !== 'string' || name === '' || name === '.' || name === '..' ||
        /[/\0]/.test(name)) {
      throw new TypeError(`${JSON.stringify(name)} is not a file name`);
    }
  }

  function asBytes(bytes) {
    if (bytes instanceof Uint8Array) {
      return bytes;
    }
    if (bytes instanceof ArrayBuffer || ArrayBuffer.isView(bytes)) {
      return ArrayBuffer.isView(bytes)
          ? new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength)
          : new Uint8Array(bytes);
    }
    throw new TypeError('bytes must be a Uint8Array, another typed array or an ArrayBuffer');
  }

  // createModule is the factory that qvlweb.js defines (createQvlModule);
  // options go to it as they are (node wants {wasmBinary}, for one).
  async function loadConverter(createModule, options) {
    const module = await createModule(options || {});
    // The first run of each path of the code is several times slower than
    // the next (the browser compiles it as it runs); a small song of the
    // module's own takes that cost here, not the user's first file.
    module.warmUp();

    function run(command, bytes, name, beside) {
      checkName(name);
      const input = asBytes(bytes);
      const files = (beside || []).map((file) => {
        checkName(file.name);
        return {name: file.name, bytes: asBytes(file.bytes).subarray(0, module.inputLimit(command))};
      });
      const result = module.runCommand(
          command, name, input.subarray(0, module.inputLimit(command)), files);
      if (result === null) {
        throw new RangeError(`${name} cannot be stored in memory`);
      }
      const targetName = result.targetName || null;
      const names = [name, ...files.map((file) => file.name)];
      return {
        status: result.status,
        report: decodeReport(result.report, targetName ? [...names, targetName] : names),
        reportBytes: result.report,
        targetName,
        target: result.target,
      };
    }

    return {
      // What qvlconv makes of a ProTracker module called name, with what
      // qvlinfo lists of the target when there is one; beside: the files
      // stored beside it for the run ([{name, bytes}]), such as the sample
      // file of a song of two files.
      convert(bytes, name, beside) {
        const result = run('qvlconv', bytes, name, beside);
        result.listing = result.target ? run('qvlinfo', result.target, result.targetName).report
                                       : null;
        return result;
      },
      // What qvlinfo lists of a Quarvel module called name.
      inspect(qvlBytes, name) {
        const {status, report, reportBytes} = run('qvlinfo', qvlBytes, name);
        return {status, report, reportBytes};
      },
      // The ProTracker module that qvl2mod rebuilds from a Quarvel module.
      rebuild(qvlBytes, name) {
        return run('qvl2mod', qvlBytes, name);
      },
      // How much of a file a command reads: no more need be read from disk.
      inputLimit(command) {
        return module.inputLimit(command);
      },
      // The names that qvlconv looks for beside a song called name for its
      // sample file (['SMP.intro'] for 'P61.intro'), which it finds in any
      // letter case of ASCII's.
      sampleFileNames(name) {
        return module.sampleFileNames(name);
      },
      // Every packer whose mark qvlconv knows, once each, and whether the
      // command unpacks its files (with its unpacking helper) or refuses
      // them: [{name: 'PowerPacker', unpacked: true}, ...].
      packers() {
        return module.packers();
      },
      // Each sample's bytes of a Quarvel module, signed and in playing
      // order: an array of 31 Int8Arrays (empty for a file without header).
      sampleBytes(qvlBytes) {
        return module.sampleBytes(asBytes(qvlBytes)).map(
            (bytes) => new Int8Array(bytes.buffer, bytes.byteOffset, bytes.length));
      },
    };
  }

  return {loadConverter, decodeReport};
});
