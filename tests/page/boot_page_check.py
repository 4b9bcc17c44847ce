#!/usr/bin/env python3
"""The boot page in a real browser: boardinit-sim writes the page of a boot whose scenario name
holds markup, headless Chromium loads it, and the page as the browser built it (after its script
ran) must show every section, escape the boot's texts, and filter the access trace by device and
kind; a screenshot proves it renders.

usage: boot_page_check.py BOARDINIT_SIM SCENARIO_DIR
Exit status 77 (skipped) when no Chromium is installed.
"""
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

CHROMIUM_TIMEOUT_S = 90
TOOL_TIMEOUT_S = 120
SCENARIO_NAME = "<b id='injected'>page</b> & \"quotes\""
SECTIONS = {"summary": "Boot", "timeline": "Timeline", "ppis": "PPIs", "hobs": "HOBs",
            "records": "Published records", "pads": "Pad map", "expanders": "Expander pins", "memory-code": "Memory-code stand-in",
            "trace": "Access trace"}
WINDOW = (1280, 2000)


class Element:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent = tag, dict(attrs), parent
        self.children, self.text = [], []

    def all_text(self):
        return "".join(part if isinstance(part, str) else part.all_text() for part in self.text)

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find(self, tag=None, **attrs):
        return [e for e in self.walk() if (tag is None or e.tag == tag)
                and all(e.attrs.get(k.replace("_", "-")) == v for k, v in attrs.items())]


class Dom(html.parser.HTMLParser):
    VOID = {"meta", "br", "img", "input", "link", "hr"}

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = Element("root", {}, None)
        self.current = self.root
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        element = Element(tag, attrs, self.current)
        self.current.children.append(element)
        self.current.text.append(element)
        if tag not in self.VOID:
            self.current = element

    def handle_endtag(self, tag):
        node = self.current
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is not self.root:
            self.current = node.parent

    def handle_data(self, data):
        self.current.text.append(data)


failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def cells(row):
    return [cell.all_text() for cell in row.find("td")]


def chromium_command():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return name
    return None


def run_chromium(browser, profile, *args):
    command = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               "--disable-extensions", "--disable-background-networking",
               "--user-data-dir=" + profile, "--virtual-time-budget=10000", *args]
    result = subprocess.run(command, capture_output=True, text=True, timeout=CHROMIUM_TIMEOUT_S)
    if result.returncode != 0:
        sys.exit("chromium failed: " + result.stderr[-2000:])
    return result.stdout


def page_url(path, **filters):
    return "file://" + path + ("#" + urllib.parse.urlencode(filters) if filters else "")


def png_size(path):
    with open(path, "rb") as png:
        head = png.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def main():
    tool, scenario_dir = sys.argv[1], sys.argv[2]
    browser = chromium_command()
    if browser is None:
        print("SKIPPED: chromium is not installed (./run.sh test installs it)")
        return 77
    with tempfile.TemporaryDirectory(prefix="boot-page-") as work:
        # The expander board, with a name to escape, a TCO wait that runs out and a locked
        # feature-control MSR against the SGX set-up, for which the module requests a reset.
        with open(os.path.join(scenario_dir, "expander-board.toml")) as base:
            text = re.sub(r'^name = .*$', "name = " + json.dumps(SCENARIO_NAME), base.read(),
                          count=1, flags=re.M)
        scenario = os.path.join(work, "page.toml")
        with open(scenario, "w") as out:
            out.write(text + "\n[pch]\ntco_smi_status = true\ntco_timer_stuck = true\n" +
                      "\n[cpu]\nmsr = { \"0x3A\" = 0x1 }\n\n[[variable]]\n" +
                      "name = \"SoftwareGuardTech\"\n" +
                      "guid = \"FB3B9ECE-4ABA-4933-B49D-B4D67D892351\"\ndata = \"0001000000\"\n")
        page = os.path.join(work, "boot.html")
        report = subprocess.run([tool, "boot", scenario, "--json", "--html", page],
                                capture_output=True, text=True, timeout=TOOL_TIMEOUT_S)
        check(report.returncode == 0, "boot failed: " + report.stderr)
        boot = json.loads(report.stdout)
        with open(page, encoding="utf-8") as written:
            source = written.read()
        check("http://" not in source and "https://" not in source and "src=" not in source,
              "the page refers to something outside itself")
        data = json.loads(re.search(r'<script type="application/json" id="trace-data">(.*?)'
                                    r'</script>', source, re.S).group(1))
        profile = os.path.join(work, "profile")

        dom = Dom(run_chromium(browser, profile, "--dump-dom", page_url(page))).root
        check_sections(dom)
        check_escaping(dom)
        check_timeline(dom, boot)
        check_records_and_hobs(dom, boot)
        check_pads_and_expanders(dom, boot)
        check_memory_code(dom, boot)
        check_trace_cap(dom, data)
        check_filters(browser, profile, page, data)

        shot = os.path.join(work, "boot.png")
        run_chromium(browser, profile, "--hide-scrollbars",
                     "--window-size={},{}".format(*WINDOW), "--screenshot=" + shot,
                     page_url(page))
        check(os.path.exists(shot) and png_size(shot) == WINDOW,
              "no screenshot of {}x{}".format(*WINDOW))
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


def check_sections(dom):
    for section, title in SECTIONS.items():
        found = dom.find("section", id=section)
        check(len(found) == 1, "section " + section + " missing")
        if found:
            headings = found[0].find("h2")
            check(headings and headings[0].all_text() == title, "section " + section + " title")


def check_escaping(dom):
    check(not dom.find(id="injected"), "the scenario name became markup")
    titles = dom.find("title")
    check(titles and titles[0].all_text() == "BoardInitPei boot: " + SCENARIO_NAME,
          "the title does not show the scenario name as text")
    summary = [cells(row) for row in dom.find("table", id="summary-table")[0].find("tr")]
    check(["scenario", SCENARIO_NAME] in summary, "the summary does not name the scenario")


def check_timeline(dom, boot):
    rows = [cells(row) for row in dom.find("table", id="timeline-table")[0].find("tbody")[0]
            .find("tr")]
    events = [row[5] for row in rows]
    check(events and events[0] == "entry point", "the timeline does not begin at the entry point")
    check(any(e.startswith("main sequence (notification on EFI_PEI_READ_ONLY_VARIABLE2_PPI")
              for e in events), "no main sequence in the timeline")
    waits = [row for row in rows if row[4] == "wait"]
    check(len(waits) == len(boot["waits"]) == 1, "the timeline's waits differ from the boot's")
    if waits:
        check(waits[0][5] == "wait in " + boot["waits"][0]["function"] and
              waits[0][6].startswith("ran out after 150 attempts"), "the wait: " + str(waits[0]))
    installs = [row for row in rows if row[4] == "ppi"]
    check(len(installs) == len(boot["ppis"]), "the timeline misses PPI installs")
    requests = [row for row in rows if row[5].startswith("reset request")]
    check([row[5] for row in requests] ==
          ["reset request, type {}".format(r["type"]) for r in boot["resets_requested"]] and
          requests, "the timeline's reset requests differ from the boot's: " + str(requests))
    check(all(row[4] == "reset" and float(row[1].split()[0].replace(",", "")) > 0
              for row in requests), "a reset request without its time: " + str(requests))
    times = [float(row[1].split()[0].replace(",", "")) for row in rows]
    check(times == sorted(times), "the timeline is not in time order")
    marks = dom.find("section", id="timeline")[0].find("span")
    check(any("wait" in m.attrs.get("class", "") for m in marks), "no wait on the lanes")
    check(any("reset" in m.attrs.get("class", "") and "reset request" in m.attrs.get("title", "")
              for m in marks), "no reset request on the lanes")


def check_records_and_hobs(dom, boot):
    hobs = dom.find("section", id="hobs")[0].find("details")
    check(len(hobs) == len(boot["hobs"]), "HOBs: {} shown, {} in the boot".format(
        len(hobs), len(boot["hobs"])))
    check(any("HANDOFF" in hob.find("summary")[0].all_text() and "BootMode" in
              hob.find("pre")[0].all_text() for hob in hobs), "the hand-off HOB is not decoded")
    platform = dom.find("details", data_record="PlatformInfo")
    check(len(platform) == 1, "no PlatformInfo record")
    if platform:
        published = bytes.fromhex(boot["records"]["PlatformInfo"])
        rows = [cells(row) for row in platform[0].find("tbody")[0].find("tr")]
        check([row[0] for row in rows][:3] == ["Revision", "PlatformFlavor", "BoardId"],
              "PlatformInfo fields: " + str([row[0] for row in rows]))
        # Each field's bytes are the published bytes at its offset, its value those bytes.
        for name, offset, stored, value, _ in rows:
            start = int(offset, 16)
            expected = published[start:start + len(stored.split())]
            check(stored == " ".join("{:02x}".format(b) for b in expected) and
                  int(value, 16) == int.from_bytes(expected, "little"),
                  "PlatformInfo.{}: {} {}".format(name, stored, value))


def check_pads_and_expanders(dom, boot):
    rows = dom.find("table", id="pad-table")[0].find("tbody")[0].find("tr")
    changed = [row for row in rows if row.attrs.get("class") == "changed"]
    written = [pad for pad in boot["gpio"]["table"]["pads"] if pad.get("programmed")]
    check(len(rows) > len(boot["gpio"]["table"]["pads"]), "the pad map shows only the table")
    check(len(changed) == len(written), "pads marked changed: {}, written: {}".format(
        len(changed), len(written)))
    for pad in written:
        row = [r for r in changed if cells(r)[0] == "0x{:08X}".format(pad["pad"])]
        check(len(row) == 1 and cells(row[0])[9] == "written by the table",
              "pad 0x{:08X} not marked".format(pad["pad"]))
    section = dom.find("section", id="expanders")[0]
    headings = [h.all_text() for h in section.find("h3")]
    check(headings == ["expander at 0x22", "expander at 0x23"], "expanders: " + str(headings))
    pins = [cells(row) for row in section.find("table")[1].find("tbody")[0].find("tr")]
    # Expander 0x23: configuration 0xFFF000, output 0x000FFF.
    check(len(pins) == 24 and pins[0][1:3] == ["output", "1"] and pins[12][1] == "input",
          "expander 0x23 pins: " + str(pins[:1] + pins[12:13]))


def check_memory_code(dom, boot):
    rows = [cells(row) for row in dom.find("table", id="memory-code-table")[0]
            .find("tbody")[0].find("tr")]
    check([row[1] for row in rows] == boot["memory_init"]["services"],
          "the memory code's calls differ from the boot's")


def check_trace_cap(dom, data):
    check(data["total"] > data["embedded"] == 20000, "the trace was not capped")
    cap = dom.find("p", **{"class": "trace-cap"})
    check(cap and "first 20000 of the boot's {} accesses".format(data["total"])
          in cap[0].all_text(), "the page does not say the trace is capped")


def check_filters(browser, profile, page, data):
    counts = {}
    for record in data["records"]:
        key = (data["devices"][record[3]], record[2])
        counts[key] = counts.get(key, 0) + 1
    # A device of more than one kind, filtered by device, by kind and by both.
    device, kind = next((d, k) for (d, k) in counts
                        if d.startswith("PCI") and k == "mem write" and (d, "mem read") in counts)
    cases = [({"device": device}, lambda d, k: d == device),
             ({"kind": "tsc"}, lambda d, k: k == "tsc"),
             ({"device": device, "kind": kind}, lambda d, k: d == device and k == kind)]
    for filters, keep in cases:
        dom = Dom(run_chromium(browser, profile, "--dump-dom", page_url(page, **filters))).root
        expected = sum(n for (d, k), n in counts.items() if keep(d, k))
        rows = [cells(row) for row in dom.find("table", id="trace-table")[0]
                .find("tbody")[0].find("tr")]
        check(len(rows) == min(expected, 500), "{}: {} rows, {} expected".format(
            filters, len(rows), expected))
        check(all(keep(row[3], row[2]) for row in rows), "{}: a row the filter should hide"
              .format(filters))
        count = dom.find(id="trace-count")[0].all_text()
        check(count.startswith("{} of {} accesses match".format(expected, data["embedded"])),
              "{}: count reads {!r}".format(filters, count))
        for name, value in filters.items():
            select = dom.find("select", id="trace-" + name)[0]
            options = [o.attrs["value"] for o in select.find("option")]
            check(value in options, "{} is not offered as a {}".format(value, name))


if __name__ == "__main__":
    sys.exit(main())
