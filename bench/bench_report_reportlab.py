#!/usr/bin/python3
"""The peer of bench_report: the analytical stock layout drawn with ReportLab's
canvas from the same generated rows (see AnalyticalRows in bench_report.cpp),
or from the rows orvex-estoque --csv writes, with Liberation Sans embedded.
Prints one line like bench_report --case:
kind rows pages seconds firstPageMs peakMB bytesPerPage cpuSeconds cacheMB
usage: bench_report_reportlab.py N OUT.pdf
       bench_report_reportlab.py --csv ROWS.csv OUT.pdf"""
import csv
import datetime
import os
import resource
import sys
import time

from PIL import Image
from reportlab.lib.utils import ImageReader
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

MM = 72 / 25.4
FONT_DIR = "/usr/share/fonts/truetype/liberation2"
FONTS = {"": "LiberationSans-Regular.ttf", "B": "LiberationSans-Bold.ttf", "I": "LiberationSans-Italic.ttf"}
for style, file in FONTS.items():
    pdfmetrics.registerFont(TTFont("LS" + style, os.path.join(FONT_DIR, file)))
ASCENT = 0.905
PAGE_W, PAGE_H, MARGIN = 210.0, 297.0, 6.35
EPOCH = datetime.date(1899, 12, 30)
# The same logo as bench_report's: a 300 x 100 bitmap of one colour, drawn as an
# image (embedded once, referenced on every page) where the report draws it.
LOGO = ImageReader(Image.new("RGB", (300, 100), (20, 40, 120)))


def row(i):
    line, product = i // 20000, i // 37
    return {
        "LINHA": str(line + 1), "DESCRICAO_LINHA": "LINHA %03d" % (line + 1), "PALLET": str(5000 + i // 50),
        "PRODUTO": str(1000 + product), "DESCRICAO": "PRODUTO %05d" % product, "QTDE_CAIXAS": 1,
        "QTDE_PESO": 10 + ((i * 7919) % 10000) / 1000.0, "QTDE_PECAS": 1 + i % 5,
        "DATA_FABRICACAO": (EPOCH + datetime.timedelta(days=46000 + i % 30)).strftime("%d/%m/%Y"),
        "NUMERO_CAIXA": str(100000 + i), "QTDE_DIAS": str(i % 30),
    }


HEADER = {"P_CODIGO_EMPRESA": "1 - FRIGORIFICO MODELO", "P_SEQUENCIAL_LINHA": "<Todas>",
          "P_CODIGO_PRODUTO": "<Todos>", "P_PERIODO": "01/11/2025 à 30/11/2025", "USUARIO": "ORVEX"}


def generated(n):
    for i in range(n):
        r = row(i)
        r.update(HEADER)
        yield r


# orvex-estoque --csv heads its columns as the report prints them and leaves
# the header's values out: the keys the drawing uses, and HEADER for those.
CSV_KEYS = {"Linha": "LINHA", "Descrição da Linha": "DESCRICAO_LINHA", "Produto": "PRODUTO",
            "Descrição do Produto": "DESCRICAO", "Núm. Caixa": "NUMERO_CAIXA", "Pallet": "PALLET",
            "Qtde Caixas": "QTDE_CAIXAS", "Peso": "QTDE_PESO", "Qtde Peças": "QTDE_PECAS",
            "Dt. Fabricação": "DATA_FABRICACAO", "Qtde Dias": "QTDE_DIAS"}


def from_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        for raw in csv.DictReader(f):
            r = dict(HEADER)
            r.update({CSV_KEYS.get(k, k): v for k, v in raw.items()})
            r["QTDE_CAIXAS"] = float(r["QTDE_CAIXAS"])
            r["QTDE_PESO"] = float(r["QTDE_PESO"])
            r["QTDE_PECAS"] = int(float(r["QTDE_PECAS"]))
            yield r


def weight(v):
    return ("{:,.3f}".format(v)).replace(",", "_").replace(".", ",").replace("_", ".")


def num(v):
    return str(int(v)) if float(v).is_integer() else str(v).replace(".", ",")


class Page:
    def __init__(self, c):
        self.c = c
        self.number = 0
        self.y = 0.0

    def text(self, s, left, top, width, size, style="", align="l"):
        c = self.c
        font = "LS" + style
        x = (MARGIN + left) * MM
        if align == "r":
            x = (MARGIN + left + width) * MM - pdfmetrics.stringWidth(s, font, size)
        elif align == "c":
            x = (MARGIN + left + width / 2) * MM - pdfmetrics.stringWidth(s, font, size) / 2
        c.setFont(font, size)
        c.drawString(x, (PAGE_H - top) * MM - ASCENT * size, s)

    def line(self, left, top, width):
        self.c.setLineWidth(0.75)
        y = (PAGE_H - top) * MM - 0.375
        self.c.line((MARGIN + left) * MM, y, (MARGIN + left + width) * MM, y)


def main():
    out = sys.argv[-1]
    t0 = time.perf_counter()
    c0 = time.process_time()
    c = canvas.Canvas(out, pagesize=(PAGE_W * MM, PAGE_H * MM), pageCompression=1)
    p = Page(c)
    body_bottom = PAGE_H - MARGIN - 4.233
    first_ms = 0.0
    rows = from_csv(sys.argv[2]) if sys.argv[1] == "--csv" else generated(int(sys.argv[1]))
    hdr = {}

    def start_page():
        p.number += 1
        t = MARGIN
        p.c.drawImage(LOGO, (MARGIN + 1.058) * MM, (PAGE_H - t - 0.529 - 16.139) * MM, 47.889 * MM, 16.139 * MM)
        p.text("Relação de Etiquetas Disponíveis por Data Produção (Analítico)", 67.014, t + 10.848, 128.524, 12, "B", "r")
        for cap, left, w, top, field, ftop, fleft in (("Empresa:", 0.265, 10.583, 18.521, "P_CODIGO_EMPRESA", 18.521, 11.377),
                                                     ("Linha:", 4.233, 6.615, 21.96, "P_SEQUENCIAL_LINHA", 22.225, 11.377),
                                                     ("Produto:", 1.588, 9.26, 25.4, "P_CODIGO_PRODUTO", 25.665, 11.377),
                                                     ("Período:", 1.662, 9.186, 28.84, "P_PERIODO", 29.104, 11.113)):
            p.text(cap, left, t + top, w, 7, "", "r")
            p.text(hdr[field], fleft, t + ftop, 109.802, 7)
        p.line(0, t + 32.015, 197.38)
        p.y = t + 32.544

    def finish_page():
        t = body_bottom
        p.c.rect((MARGIN + 0.265) * MM, (PAGE_H - t - 0.265) * MM, 197.115 * MM, 0.265 * MM, stroke=1, fill=0)
        p.text("ORVEX - Sistemas Corporativos", 0.265, t + 0.529, 40.259, 8)
        p.text(hdr["USUARIO"], 64.558, t + 0.529, 36.777, 8)
        p.text("15/12/2026 09:30:00", 154.252, t + 0.529, 29.104, 8)
        p.text("Pagina", 184.68, t + 0.529, 8.467, 8)
        p.text(str(p.number), 194.205, t + 0.529, 1.588, 8, "", "r")
        p.c.showPage()

    def place(h, draw):
        nonlocal first_ms
        if p.y + h > body_bottom + 1e-6:
            finish_page()
            if p.number == 1:
                first_ms = (time.perf_counter() - t0) * 1000
            start_page()
        draw(p.y)
        p.y += h

    def totals(label, lw, top, s):
        def draw(y):
            p.line(0, y, 197.3)
            p.text(label, 0.265, y + top, lw, 7, "B")
            p.text(num(s[0]), 50.536, y + top, 17.198, 7, "B", "r")
            p.text(weight(s[1]), 68.792, y + top, 17.198, 7, "B", "r")
            p.text(num(s[2]), 87.048, y + top, 17.198, 7, "B", "r")
        return draw

    prev = None
    n = 0
    s1, s2, s3 = [0, 0.0, 0], [0, 0.0, 0], [0, 0.0, 0]
    for r in rows:
        if not hdr:
            hdr.update(r)
            start_page()
        n += 1
        level = 0 if prev is None else (0 if r["DESCRICAO_LINHA"] != prev["DESCRICAO_LINHA"] else
                                        1 if r["DESCRICAO"] != prev["DESCRICAO"] else 2)
        if prev is not None and level <= 1:
            place(3.704, totals("Total Produto", 15.875, 0.794, s2))
            if level == 0:
                place(3.704, totals("Total Linha", 12.965, 0.794, s1))
        if level == 0:
            s1 = [0, 0.0, 0]

            def g1(y, r=r):
                p.c.setFillColorRGB(0.933, 0.933, 0.933)
                p.c.rect(MARGIN * MM, (PAGE_H - y - 5.556) * MM, 197.644 * MM, 5.556 * MM, stroke=0, fill=1)
                p.c.setFillColorRGB(0, 0, 0)
                p.text(r["LINHA"], 0.794, y + 0.794, 6.35, 9, "B", "r")
                p.text("-", 7.408, y + 0.794, 1.058, 9, "", "c")
                p.text(r["DESCRICAO_LINHA"], 8.467, y + 0.794, 60.854, 9, "B")
            place(5.556, g1)
        if level <= 1:
            s2 = [0, 0.0, 0]

            def g2(y, r=r):
                p.text(r["PRODUTO"], 0, y + 0.529, 17.992, 8, "I", "r")
                p.text(r["DESCRICAO"], 19.315, y + 0.529, 66.94, 8, "I")
                p.line(0.265, y + 4.498, 197.38)
                for cap, left, w in (("Núm. Caixa", 13.229, 13.494), ("Pallet", 42.598, 6.615), ("Qtde Caixas", 53.446, 14.288),
                                     ("Peso", 80.169, 5.821), ("Qtde Peças", 91.017, 13.229), ("Dt. Fabricação", 110.067, 17.463),
                                     ("Qtde Dias", 129.382, 11.642)):
                    p.text(cap, left, y + 5.292, w, 7, "B")
                p.line(0.265, y + 8.731, 197.38)
            place(8.996, g2)
        for s in (s1, s2, s3):
            s[0] += r["QTDE_CAIXAS"]
            s[1] += r["QTDE_PESO"]
            s[2] += r["QTDE_PECAS"]

        def det(y, r=r):
            p.text(r["NUMERO_CAIXA"], 3.175, y, 23.548, 7, "", "r")
            p.text(r["PALLET"], 30.956, y, 18.256, 7, "", "r")
            p.text(num(r["QTDE_CAIXAS"]), 55.033, y, 12.7, 7, "", "r")
            p.text(weight(r["QTDE_PESO"]), 73.29, y, 12.7, 7, "", "r")
            p.text(str(r["QTDE_PECAS"]), 91.546, y, 12.7, 7, "", "r")
            p.text(r["DATA_FABRICACAO"], 110.331, y, 17.198, 7)
            p.text(r["QTDE_DIAS"], 132.292, y, 8.731, 7, "", "r")
        place(3.969, det)
        prev = r
    if prev is not None:
        place(3.704, totals("Total Produto", 15.875, 0.794, s2))
        place(3.704, totals("Total Linha", 12.965, 0.794, s1))
        place(3.44, totals("Total Geral", 12.7, 0.529, s3))
    if not hdr:  # no rows: the header alone
        hdr.update(HEADER)
        start_page()
    finish_page()
    c.save()
    secs = time.perf_counter() - t0
    cpu = time.process_time() - c0
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    pages = p.number
    print("reportlab-analytical %d %d %.3f %.1f %.1f %.0f %.3f 0" % (n, pages, secs, first_ms, peak,
                                                                   os.path.getsize(out) / pages, cpu))


if __name__ == "__main__":
    main()
