#!/usr/bin/env node
// A peer of bench_report: the analytical stock layout drawn with PDFKit from
// the rows orvex-estoque --csv writes, with the same page breaks, positions
// and fonts (Liberation Sans, embedded and subset) as bench_report_reportlab.py.
// PDFKit comes from the npm registry into a folder of the build
// (scripts/install-bench-deps.sh BUILD_DIR); NODE_PATH names it.
// Prints one line like bench_report --case:
// kind rows pages seconds firstPageMs peakMB bytesPerPage cpuSeconds cacheMB
// usage: bench_report_pdfkit.js ROWS.csv OUT.pdf
'use strict';
const fs = require('fs');
const path = require('path');
const readline = require('readline');
const zlib = require('zlib');
const PDFDocument = require('pdfkit');

const MM = 72 / 25.4;
const FONT_DIR = '/usr/share/fonts/truetype/liberation2';
const FONTS = {'': 'LiberationSans-Regular.ttf', B: 'LiberationSans-Bold.ttf', I: 'LiberationSans-Italic.ttf'};
const PAGE_W = 210.0, PAGE_H = 297.0, MARGIN = 6.35;
const BODY_BOTTOM = PAGE_H - MARGIN - 4.233;
const PRINTED = '15/12/2026 09:30:00';

// The same logo as bench_report's: a 300 x 100 bitmap of one colour, as a PNG
// made here (no package for it), embedded once and drawn on every page.
function logoPng() {
    const crcTable = [];
    for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++)
            c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable.push(c >>> 0);
    }
    const crc = (buf) => {
        let c = 0xffffffff;
        for (const b of buf)
            c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
        return (c ^ 0xffffffff) >>> 0;
    };
    const chunk = (type, data) => {
        const len = Buffer.alloc(4);
        len.writeUInt32BE(data.length);
        const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
        const sum = Buffer.alloc(4);
        sum.writeUInt32BE(crc(body));
        return Buffer.concat([len, body, sum]);
    };
    const w = 300, h = 100;
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(w, 0);
    ihdr.writeUInt32BE(h, 4);
    ihdr[8] = 8; // bits
    ihdr[9] = 2; // RGB
    const raw = Buffer.alloc(h * (1 + 3 * w));
    for (let y = 0; y < h; y++)
        for (let x = 0; x < w; x++)
            raw.set([20, 40, 120], y * (1 + 3 * w) + 1 + 3 * x);
    return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                          chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// RFC 4180 fields of one record; a quoted field may hold line breaks, so
// lines are joined until the quotes close.
function splitCsv(line) {
    const out = [];
    let cur = '', quoted = false;
    for (let i = 0; i < line.length; i++) {
        const c = line[i];
        if (quoted) {
            if (c === '"') {
                if (line[i + 1] === '"') {
                    cur += '"';
                    i++;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c === '"') {
            quoted = true;
        } else if (c === ',') {
            out.push(cur);
            cur = '';
        } else {
            cur += c;
        }
    }
    out.push(cur);
    return out;
}

function quotesOpen(s) {
    let n = 0;
    for (let i = 0; i < s.length; i++)
        if (s[i] === '"')
            n++;
    return n % 2 === 1;
}

function weight(v) {
    const [ip, fp] = v.toFixed(3).split('.');
    const neg = ip.startsWith('-');
    const digits = neg ? ip.slice(1) : ip;
    let grouped = '';
    for (let i = 0; i < digits.length; i++) {
        if (i > 0 && (digits.length - i) % 3 === 0)
            grouped += '.';
        grouped += digits[i];
    }
    return (neg ? '-' : '') + grouped + ',' + fp;
}

function num(v) {
    return Number.isInteger(v) ? String(v) : String(v).replace('.', ',');
}

async function main() {
    const [csvPath, out] = process.argv.slice(2);
    const t0 = process.hrtime.bigint();
    const c0 = process.cpuUsage();
    const elapsedMs = () => Number(process.hrtime.bigint() - t0) / 1e6;

    const doc = new PDFDocument({autoFirstPage: false, compress: true, margin: 0});
    const done = new Promise((resolve, reject) => {
        const stream = fs.createWriteStream(out);
        stream.on('finish', resolve);
        stream.on('error', reject);
        doc.pipe(stream);
    });
    for (const [style, file] of Object.entries(FONTS))
        doc.registerFont('LS' + style, path.join(FONT_DIR, file));
    const logo = doc.openImage(logoPng());

    let number = 0, y = 0, firstMs = 0, rows = 0;
    let font = '', size = 0;
    const setFont = (style, pt) => {
        if (font !== style || size !== pt) {
            doc.font('LS' + style).fontSize(pt);
            font = style;
            size = pt;
        }
    };
    const text = (s, left, top, width, pt, style = '', align = 'l') => {
        setFont(style, pt);
        let x = (MARGIN + left) * MM;
        if (align === 'r')
            x = (MARGIN + left + width) * MM - doc.widthOfString(s);
        else if (align === 'c')
            x = (MARGIN + left + width / 2) * MM - doc.widthOfString(s) / 2;
        doc.text(s, x, top * MM, {lineBreak: false});
    };
    const line = (left, top, width) => {
        const ly = top * MM + 0.375;
        doc.moveTo((MARGIN + left) * MM, ly).lineTo((MARGIN + left + width) * MM, ly).lineWidth(0.75).stroke();
    };

    let hdr = null, user = '';
    const startPage = () => {
        number += 1;
        doc.addPage({size: [PAGE_W * MM, PAGE_H * MM], margin: 0});
        font = '';
        const t = MARGIN;
        doc.image(logo, (MARGIN + 1.058) * MM, (t + 0.529) * MM, {width: 47.889 * MM, height: 16.139 * MM});
        text('Relação de Etiquetas Disponíveis por Data Produção (Analítico)', 67.014, t + 10.848, 128.524, 12, 'B', 'r');
        for (const [cap, left, w, top, field, ftop, fleft] of [
                 ['Empresa:', 0.265, 10.583, 18.521, 'P_CODIGO_EMPRESA', 18.521, 11.377],
                 ['Linha:', 4.233, 6.615, 21.96, 'P_SEQUENCIAL_LINHA', 22.225, 11.377],
                 ['Produto:', 1.588, 9.26, 25.4, 'P_CODIGO_PRODUTO', 25.665, 11.377],
                 ['Período:', 1.662, 9.186, 28.84, 'P_PERIODO', 29.104, 11.113]]) {
            text(cap, left, t + top, w, 7, '', 'r');
            text(hdr[field], fleft, t + ftop, 109.802, 7);
        }
        line(0, t + 32.015, 197.38);
        y = t + 32.544;
    };
    const finishPage = () => {
        const t = BODY_BOTTOM;
        doc.rect((MARGIN + 0.265) * MM, t * MM, 197.115 * MM, 0.265 * MM).lineWidth(0.75).stroke();
        text('ORVEX - Sistemas Corporativos', 0.265, t + 0.529, 40.259, 8);
        text(user, 64.558, t + 0.529, 36.777, 8);
        text(PRINTED, 154.252, t + 0.529, 29.104, 8);
        text('Pagina', 184.68, t + 0.529, 8.467, 8);
        text(String(number), 194.205, t + 0.529, 1.588, 8, '', 'r');
    };
    const place = (h, draw) => {
        if (y + h > BODY_BOTTOM + 1e-6) {
            finishPage();
            if (number === 1)
                firstMs = elapsedMs();
            startPage();
        }
        draw(y);
        y += h;
    };
    const totals = (label, lw, top, s) => (ty) => {
        line(0, ty, 197.3);
        text(label, 0.265, ty + top, lw, 7, 'B');
        text(num(s[0]), 50.536, ty + top, 17.198, 7, 'B', 'r');
        text(weight(s[1]), 68.792, ty + top, 17.198, 7, 'B', 'r');
        text(num(s[2]), 87.048, ty + top, 17.198, 7, 'B', 'r');
    };

    let names = null, prev = null, pending = '';
    let s1 = [0, 0, 0], s2 = [0, 0, 0];
    const s3 = [0, 0, 0];
    // orvex-estoque --csv heads its columns as the report prints them and
    // leaves the header's values out: the keys the drawing uses, and HEADER.
    const CSV_KEYS = {'Linha': 'LINHA', 'Descrição da Linha': 'DESCRICAO_LINHA', 'Produto': 'PRODUTO',
                      'Descrição do Produto': 'DESCRICAO', 'Núm. Caixa': 'NUMERO_CAIXA', 'Pallet': 'PALLET',
                      'Qtde Caixas': 'QTDE_CAIXAS', 'Peso': 'QTDE_PESO', 'Qtde Peças': 'QTDE_PECAS',
                      'Dt. Fabricação': 'DATA_FABRICACAO', 'Qtde Dias': 'QTDE_DIAS'};
    const HEADER = {P_CODIGO_EMPRESA: '1 - FRIGORIFICO MODELO', P_SEQUENCIAL_LINHA: '<Todas>',
                    P_CODIGO_PRODUTO: '<Todos>', P_PERIODO: '01/11/2025 à 30/11/2025', USUARIO: 'ORVEX'};
    const onRow = (f) => {
        const r = Object.assign({}, HEADER);
        names.forEach((n, i) => { r[CSV_KEYS[n] || n] = f[i]; });
        r.QTDE_CAIXAS = Number(r.QTDE_CAIXAS);
        r.QTDE_PESO = Number(r.QTDE_PESO);
        r.QTDE_PECAS = Number(r.QTDE_PECAS);
        if (!hdr) {
            hdr = r;
            user = r.USUARIO;
            startPage();
        }
        const level = prev === null ? 0 : r.DESCRICAO_LINHA !== prev.DESCRICAO_LINHA ? 0
                                                : r.DESCRICAO !== prev.DESCRICAO ? 1 : 2;
        if (prev !== null && level <= 1) {
            place(3.704, totals('Total Produto', 15.875, 0.794, s2));
            if (level === 0)
                place(3.704, totals('Total Linha', 12.965, 0.794, s1));
        }
        if (level === 0) {
            s1 = [0, 0, 0];
            place(5.556, (gy) => {
                doc.rect(MARGIN * MM, gy * MM, 197.644 * MM, 5.556 * MM).fill('#eeeeee');
                doc.fillColor('black');
                text(r.LINHA, 0.794, gy + 0.794, 6.35, 9, 'B', 'r');
                text('-', 7.408, gy + 0.794, 1.058, 9, '', 'c');
                text(r.DESCRICAO_LINHA, 8.467, gy + 0.794, 60.854, 9, 'B');
            });
        }
        if (level <= 1) {
            s2 = [0, 0, 0];
            place(8.996, (gy) => {
                text(r.PRODUTO, 0, gy + 0.529, 17.992, 8, 'I', 'r');
                text(r.DESCRICAO, 19.315, gy + 0.529, 66.94, 8, 'I');
                line(0.265, gy + 4.498, 197.38);
                for (const [cap, left, w] of [['Núm. Caixa', 13.229, 13.494], ['Pallet', 42.598, 6.615],
                                              ['Qtde Caixas', 53.446, 14.288], ['Peso', 80.169, 5.821],
                                              ['Qtde Peças', 91.017, 13.229], ['Dt. Fabricação', 110.067, 17.463],
                                              ['Qtde Dias', 129.382, 11.642]])
                    text(cap, left, gy + 5.292, w, 7, 'B');
                line(0.265, gy + 8.731, 197.38);
            });
        }
        for (const s of [s1, s2, s3]) {
            s[0] += r.QTDE_CAIXAS;
            s[1] += r.QTDE_PESO;
            s[2] += r.QTDE_PECAS;
        }
        place(3.969, (dy) => {
            text(r.NUMERO_CAIXA, 3.175, dy, 23.548, 7, '', 'r');
            text(r.PALLET, 30.956, dy, 18.256, 7, '', 'r');
            text(num(r.QTDE_CAIXAS), 55.033, dy, 12.7, 7, '', 'r');
            text(weight(r.QTDE_PESO), 73.29, dy, 12.7, 7, '', 'r');
            text(String(r.QTDE_PECAS), 91.546, dy, 12.7, 7, '', 'r');
            text(r.DATA_FABRICACAO, 110.331, dy, 17.198, 7);
            text(r.QTDE_DIAS, 132.292, dy, 8.731, 7, '', 'r');
        });
        prev = r;
        rows += 1;
    };

    const input = readline.createInterface({input: fs.createReadStream(csvPath, {encoding: 'utf8'}), crlfDelay: Infinity});
    for await (const l of input) {
        const record = pending ? pending + '\n' + l : l;
        if (quotesOpen(record)) {
            pending = record;
            continue;
        }
        pending = '';
        if (!names)
            names = splitCsv(record);
        else if (record.length)
            onRow(splitCsv(record));
    }
    if (prev !== null) {
        place(3.704, totals('Total Produto', 15.875, 0.794, s2));
        place(3.704, totals('Total Linha', 12.965, 0.794, s1));
        place(3.44, totals('Total Geral', 12.7, 0.529, s3));
        finishPage();
    }
    doc.end();
    await done;
    const secs = elapsedMs() / 1000;
    const cpu = process.cpuUsage(c0);
    const peak = process.resourceUsage().maxRSS / 1024;
    const bytes = fs.statSync(out).size;
    console.log(`pdfkit-analytical ${rows} ${number} ${secs.toFixed(3)} ${firstMs.toFixed(1)} ${peak.toFixed(1)} ` +
                `${(bytes / Math.max(number, 1)).toFixed(0)} ${((cpu.user + cpu.system) / 1e6).toFixed(3)} 0`);
}

main().catch((e) => {
    console.error(e);
    process.exit(1);
});
