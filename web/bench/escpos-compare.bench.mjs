// The same 40-line receipt in ESC/POS text mode, twice: our core (the
// WebAssembly module, through the page's JSON boundary) and a well-known
// JavaScript encoder from npm (@point-of-sale/receipt-printer-encoder, which
// lays out its own two-column rows). Prints the time per document, the bytes
// of each and the ratios. Plain ASCII text, so that code pages do not differ.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import ReceiptPrinterEncoder from '@point-of-sale/receipt-printer-encoder';

const dir = process.env.KAVROL_WASM_DIR ?? resolve(import.meta.dirname, '../../build/wasm/core/wasm');
const { default: createKavrolCore } = await import(resolve(dir, 'kavrol-core.mjs'));
const m = await createKavrolCore({ wasmBinary: readFileSync(resolve(dir, 'kavrol-core.wasm')) });

function call(name, args) {
  const texts = [name, JSON.stringify(args)].map((text) => {
    const size = m.lengthBytesUTF8(text) + 1;
    const ptr = m._malloc(size);
    m.stringToUTF8(text, ptr, size);
    return ptr;
  });
  const answer = JSON.parse(m.UTF8ToString(m._kavrol_call(texts[0], texts[1])));
  texts.forEach((ptr) => m._free(ptr));
  if ('error' in answer) throw new Error(`${name}: ${answer.error}`);
  return answer.ok;
}

const COLUMNS = 48;
const receipt = {
  title: 'Kavrol Oshxona',
  header: [
    ['Stol', 'T12 - Zal'],
    ['Chek', '#LOC01-T12-000147'],
    ['Ofitsiant', 'Dilnoza'],
    ['Vaqt', '14:05'],
  ],
  items: Array.from({ length: 19 }, (_, i) => ({
    name: `Toy oshi, qoy goshti bilan N${i}`,
    qty: '2 x 65 000',
    amount: '130 000',
  })),
  total: ['Jami', '2 470 000'],
  payable: ['Tolovga', '2 717 000'],
  footer: ['Fiskal chek alohida beriladi', 'Rahmat! Yana kutib qolamiz'],
};

// Ours: the printer-independent document, then the core's text encoder.
function ourDocument(r) {
  const lines = [{ text: 'Nomi / Soni x Narx / Summa', bold: true }];
  for (const item of r.items) lines.push({ text: item.name }, { text: item.qty, right: item.amount, indent: 2 });
  lines.push({ text: r.total[0], right: r.total[1], separator: true });
  lines.push({ text: r.payable[0], right: r.payable[1], bold: true, size: 'tall' });
  return {
    template: 'receipt',
    big: r.title,
    header: r.header.map(([label, value]) => ({ label, value })),
    lines,
    footer: r.footer,
  };
}
const ours = (r) => call('renderPrint', [ourDocument(r), { width_mm: 80, codepage: null, render_mode: 'escpos_text' }]);

// Theirs: the same receipt with the npm encoder's own commands and table layout.
function theirs(r) {
  const amountRow = (encoder, left, right, indent) =>
    encoder.table(
      [
        { width: COLUMNS - 11 - indent, marginLeft: indent, align: 'left' },
        { width: 10, marginLeft: 1, align: 'right' },
      ],
      [[left, right]],
    );
  let e = new ReceiptPrinterEncoder({ language: 'esc-pos', columns: COLUMNS, feedBeforeCut: 3 });
  e = e.initialize().codepage('cp437').align('center').bold(true).size(2, 2).line(r.title).size(1, 1).bold(false);
  e = e.align('left');
  for (const [label, value] of r.header) e = e.line(`${label}: ${value}`);
  e = e.bold(true).line('Nomi / Soni x Narx / Summa').bold(false);
  for (const item of r.items) e = amountRow(e.line(item.name), item.qty, item.amount, 2);
  e = amountRow(e.rule(), r.total[0], r.total[1], 0);
  e = amountRow(e.bold(true).size(1, 2), r.payable[0], r.payable[1], 0).size(1, 1).bold(false);
  e = e.rule();
  for (const text of r.footer) e = e.line(text);
  return e.cut('partial').encode();
}

function timeIt(fn, rounds) {
  for (let i = 0; i < Math.min(200, rounds); i++) fn(receipt); // warm up
  const start = process.hrtime.bigint();
  for (let i = 0; i < rounds; i++) fn(receipt);
  return Number(process.hrtime.bigint() - start) / rounds / 1000;
}

const ourBytes = ours(receipt).length;
const theirBytes = theirs(receipt).length;
const rounds = Number(process.env.KAVROL_BENCH_ROUNDS ?? 3000);
const ourUs = timeIt(ours, rounds);
const theirUs = timeIt(theirs, rounds);
const row = (label, us, bytes) =>
  `${label.padEnd(44)} ${us.toFixed(1).padStart(8)} µs ${String(bytes).padStart(6)} bytes`;
console.log(`40-line receipt, ESC/POS text mode, ${COLUMNS} columns`);
console.log(row('kavrol core (wasm, JSON boundary included)', ourUs, ourBytes));
console.log(row('@point-of-sale/receipt-printer-encoder', theirUs, theirBytes));
console.log(`ratio (npm / ours): time ${(theirUs / ourUs).toFixed(2)}x, size ${(theirBytes / ourBytes).toFixed(2)}x`);
