// Archives made for the page's tests: LHA archives of stored (-lh0-) and
// packed (-lh5-) members, with level 0, 1 and 2 headers. The -lh5-
// packer is the simplest that the format allows (literals, and repeats of
// the byte before of 3 or 4 bytes), enough to take every path of a reader:
// block headers, the three trees, literals and matches.
import {createRequire} from 'node:module';

const {crc16} = createRequire(import.meta.url)('../src/web/archive.js');

class BitWriter {
  constructor() {
    this.bytes = [];
    this.value = 0;
    this.bits = 0;
  }

  write(value, count) {
    for (let k = count - 1; k >= 0; --k) {
      this.value = (this.value << 1) | ((value >> k) & 1);
      if (++this.bits === 8) {
        this.bytes.push(this.value);
        this.value = 0;
        this.bits = 0;
      }
    }
  }

  end() {
    if (this.bits > 0) {
      this.write(0, 8 - this.bits);
    }
    return Uint8Array.from(this.bytes);
  }
}

// The codes: literals 0 to 253 in 8 bits, 254 and 255 and the match lengths
// 3 (symbol 256) and 4 (symbol 257) in 9; a canonical code gives them
// 0 to 253, then 508 to 511.
function codeOf(symbol) {
  return symbol < 254 ? [symbol, 8] : [508 + symbol - 254, 9];
}

function writeBlockHeader(out, symbols) {
  out.write(symbols, 16);
  // The temporary tree: code lengths 8 and 9 (its symbols 10 and 11) in
  // one bit each; lengths are sent for symbols 0 to 11, with the run of
  // zeros after the third.
  out.write(12, 5);
  for (let i = 0; i < 3; ++i) {
    out.write(0, 3);
  }
  out.write(3, 2);  // symbols 3 to 5: zero
  for (let i = 6; i < 10; ++i) {
    out.write(0, 3);
  }
  out.write(1, 3);
  out.write(1, 3);
  // The code tree's lengths, for symbols 0 to 257.
  out.write(258, 9);
  for (let symbol = 0; symbol < 258; ++symbol) {
    out.write(codeOf(symbol)[1] === 8 ? 0 : 1, 1);
  }
  // The position tree: one symbol, 0 (a distance of 1), in no bits.
  out.write(0, 4);
  out.write(0, 4);
}

export function packLh5(bytes) {
  const symbols = [];
  for (let at = 0; at < bytes.length;) {
    let run = 0;
    while (at > 0 && run < 4 && at + run < bytes.length && bytes[at + run] === bytes[at - 1]) {
      ++run;
    }
    if (run >= 3) {
      symbols.push(256 + run - 3);
      at += run;
    } else {
      symbols.push(bytes[at++]);
    }
  }
  const out = new BitWriter();
  for (let from = 0; from < symbols.length; from += 0xffff) {
    const block = symbols.slice(from, from + 0xffff);
    writeBlockHeader(out, block.length);
    for (const symbol of block) {
      out.write(...codeOf(symbol));
    }
  }
  return out.end();
}

function le(value, size) {
  return Array.from({length: size}, (_, k) => Math.floor(value / 2 ** (8 * k)) & 0xff);
}

// One member: {path, bytes, method: '-lh0-' or '-lh5-', level: 0, 1 or 2}.
function lhaMember({path, bytes, method = '-lh0-', level = 0}) {
  const data = method === '-lh5-' ? packLh5(bytes) : bytes;
  const text = (s) => Array.from(Buffer.from(s, 'latin1'));
  const common = [...text(method), ...le(data.length, 4), ...le(bytes.length, 4),
                  ...le(0x5a000000, 4)];
  let header;
  if (level === 0) {
    const name = text(path.replace(/\//g, '\\'));
    const body = [...common, 0x20, 0, name.length, ...name, ...le(crc16(bytes), 2)];
    const sum = body.reduce((a, b) => a + b, 0) & 0xff;
    header = [body.length, sum, ...body];
  } else if (level === 1) {
    // The name in the base header; the folder in an extended header,
    // counted in the skip size with the data.
    const slash = path.lastIndexOf('/');
    const name = text(path.slice(slash + 1));
    const folder = slash >= 0
      ? [0x02, ...text(path.slice(0, slash + 1)).map((b) => (b === 0x2f ? 0xff : b)), 0, 0]
      : [];
    const fields = [...text(method), ...le(data.length + folder.length, 4), ...common.slice(9)];
    const body = [...fields, 0x20, 1, name.length, ...name, ...le(crc16(bytes), 2), 0x41,
                  ...le(folder.length, 2)];
    const sum = body.reduce((a, b) => a + b, 0) & 0xff;
    header = [body.length, sum, ...body, ...folder];
  } else {
    const slash = path.lastIndexOf('/');
    const extensions = [[0x01, ...text(path.slice(slash + 1))]];
    if (slash >= 0) {
      extensions.push([0x02, ...text(path.slice(0, slash + 1)).map((b) => (b === 0x2f ? 0xff : b))]);
    }
    const sizes = extensions.map((e) => e.length + 2);
    const rest = extensions.flatMap((e, k) => [...e, ...le(sizes[k + 1] || 0, 2)]);
    const total = 26 + rest.length;
    header = [...le(total, 2), ...common, 0x20, 2, ...le(crc16(bytes), 2), 0x55,
              ...le(sizes[0], 2), ...rest];
  }
  return [...header, ...data];
}

export function lhaArchive(members) {
  return Uint8Array.from([...members.flatMap(lhaMember), 0]);
}
