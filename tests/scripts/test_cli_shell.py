#!/usr/bin/env python3
"""telvara-cli among the tools a site already runs, from the installed tree, against simulated
relays: every CSV it writes read back by Python's csv module, every JSON by a JSON parser with
the types of its values checked, baselines in a git repository, the fleet's statuses, its
Prometheus metrics checked by promtool and against the relays' values, the systemd units checked
by systemd-analyze, the bash completion, and the examples of the guide and the man page run as
they are written.

    test_cli_shell.py SOURCE_DIR BUILD_DIR
"""
import csv
import io
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
BUILD = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""


def wait_for(path, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if os.path.lexists(path):
            return True
        time.sleep(0.02)
    return False


class Tree:
    """The installed tree (cmake --install of the build), a home with a suite ~/relays whose port 1
    is a simulator, and a working directory."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="telvara-shell-")
        self.prefix = os.path.join(self.dir, "usr")
        self.home = os.path.join(self.dir, "home")
        self.work = os.path.join(self.dir, "work")
        os.makedirs(self.home)
        os.makedirs(self.work)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        self.bin = os.path.join(self.prefix, "bin")
        self.env = dict(os.environ, HOME=self.home, PATH=self.bin + ":" + os.environ.get("PATH", ""),
                        LC_ALL="C.UTF-8")
        self.env.pop("TELVARA_ACCESS_WORD", None)
        self.suite = os.path.join(self.home, "relays")
        self.sims = {}

    def sim(self, link, *args):
        """A simulator on the pseudo-terminal linked as `link` (relative to the working directory)."""
        path = os.path.join(self.work, link)
        self.stop(link)
        p = subprocess.Popen([os.path.join(self.bin, "telvara-sim"), "--pty", path] + list(args),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        self.sims[link] = p
        assert wait_for(path), "the simulator did not start"
        return p

    def stop(self, link):
        p = self.sims.pop(link, None)
        if p:
            p.send_signal(signal.SIGTERM)
            p.wait(10)

    def cli(self, *args, stdin=None, env=None):
        """telvara-cli with the suite in English; its status, standard output and error output."""
        e = dict(self.env, **(env or {}))
        r = subprocess.run([os.path.join(self.bin, "telvara-cli"), "--suite", self.suite, "--language", "I"] +
                           list(args), cwd=self.work, env=e, stdin=subprocess.DEVNULL if stdin is None else stdin,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return r.returncode, r.stdout, r.stderr.decode("utf-8", "replace")

    def close(self):
        for link in list(self.sims):
            self.stop(link)
        shutil.rmtree(self.dir, ignore_errors=True)


def csv_table(test, data, heading):
    """The rows of CSV bytes: the heading first, every row as long as it; `heading` must be among
    its fields."""
    text = data.decode("utf-8")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    test.assertGreater(len(rows), 1, text)
    for r in rows:
        test.assertEqual(len(r), len(rows[0]), text)
    for h in heading:
        test.assertIn(h, rows[0])
    return rows


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def check_items(test, items):
    """Items as the JSON formats give them: a value with a unit is a number."""
    test.assertTrue(items)
    for item in items:
        for key in ("label", "unit", "value", "text"):
            test.assertIn(key, item)
        if item["unit"]:
            test.assertTrue(is_number(item["value"]), item)


def metrics_samples(text):
    """{(name, frozenset(labels)): value} of a metrics file."""
    out = {}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        m = re.match(r'^([a-z_]+)\{(.*)\} (\S+)$', line)
        assert m, line
        labels = dict(re.findall(r'([a-z_]+)="((?:[^"\\]|\\.)*)"', m.group(2)))
        out[(m.group(1), frozenset(labels.items()))] = float(m.group(3))
    return out


def sample(samples, metric, **labels):
    found = [v for (n, l), v in samples.items() if n == metric and set(labels.items()) <= set(l)]
    assert len(found) == 1, (metric, labels, found)
    return found[0]


class Shell(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.t = Tree()
        t = cls.t
        subprocess.run([os.path.join(t.bin, "telvara-config"), "suite", t.suite, "--read-word", "LEER",
                        "--full-word", "1234", "--port", "1", "--language", "I"], check=True, env=t.env,
                       stdout=subprocess.DEVNULL)
        os.unlink(os.path.join(t.suite, "COM1")) if os.path.lexists(os.path.join(t.suite, "COM1")) else None
        os.symlink(os.path.join(t.work, "line1"), os.path.join(t.suite, "COM1"))
        t.sim("line1", "--no-drift")
        t.sim("line2", "--no-drift")

    @classmethod
    def tearDownClass(cls):
        cls.t.close()

    def run_ok(self, *args, **kw):
        status, out, err = self.t.cli(*args, **kw)
        self.assertEqual(status, 0, err)
        return out

    def with_pickup(self, ajs, value, out):
        """A copy of the settings file `ajs` whose phase pickup (P.0) is `value`, through JSON."""
        doc = json.loads(self.run_ok("show", ajs, "--format", "json"))
        doc["groups"]["P"][0]["value"] = value
        with open(os.path.join(self.t.work, out + ".json"), "w") as f:
            json.dump(doc, f)
        self.run_ok("import", out + ".json", "--out", out)
        return doc

    def test_every_csv_output_parses_with_a_constant_field_count_and_a_heading_of_labels(self):
        self.run_ok("--relay", "1", "read", "--out", "csv.AJS")
        rows = csv_table(self, self.run_ok("show", "csv.AJS", "--format", "csv"), ["label", "unit", "value"])
        self.assertIn(["KVX1201A", "", "P", "0", "Phase pickup", "A", "15.0", "15.00"], rows)
        csv_table(self, self.run_ok("--relay", "1", "show", "--group", "D", "--format", "csv"), ["label"])
        # The monitor's heading names its items with their labels and units; group D holds texts
        # with commas in them.
        for group, heading in (("D", "D.3 Phase A current (A)"), ("R", "R.4 Voltage (V)")):
            rows = csv_table(self, self.run_ok("--relay", "1", "monitor", "--group", group, "--count", "2",
                                               "--interval", "0", "--format", "csv"), ["time", heading])
            self.assertEqual(len(rows), 3)
        rows = csv_table(self, self.run_ok("--relay", "1", "monitor", "--group", "R", "--count", "1", "--format", "csv"),
                         ["R.0 Phase A current (A)"])
        self.assertEqual(rows[1][1], "5.00")
        # A byte order mark, as spreadsheets save it, before a CSV that is imported.
        data = self.run_ok("show", "csv.AJS", "--format", "csv")
        with open(os.path.join(self.t.work, "bom.csv"), "wb") as f:
            f.write(b"\xef\xbb\xbf" + data)
        self.run_ok("import", "--format", "csv", "bom.csv", "--out", "bom.AJS")
        self.assertEqual(self.t.cli("diff", "csv.AJS", "bom.AJS")[0], 0)

    def test_every_json_output_parses_with_numbers_as_numbers(self):
        t = self.t
        ident = json.loads(self.run_ok("--relay", "1", "identify", "--format", "json"))
        self.assertEqual(ident["database_model"], "KVX1*0*A")
        self.assertEqual(ident["model"], "KVX1201A")
        self.assertTrue(ident["identification"].endswith("KVX1201A"))
        self.assertEqual([g["code"] for g in ident["groups"]], ["G", "P", "R", "D"])
        self.assertIn("KVX1*0*A", self.run_ok("--relay", "1", "identify").decode())

        self.run_ok("--relay", "1", "read", "--out", "json.AJS")
        doc = json.loads(self.run_ok("show", "json.AJS", "--format", "json"))
        for items in doc["groups"].values():
            check_items(self, items)
        self.assertEqual(doc["groups"]["P"][0]["value"], 15.0)
        relay = json.loads(self.run_ok("--relay", "1", "show", "--group", "R", "--format", "json"))
        self.assertEqual(relay["relay"], 1)
        check_items(self, relay["groups"]["R"])
        for line in self.run_ok("--relay", "1", "monitor", "--count", "2", "--interval", "0", "--format", "json").splitlines():
            m = json.loads(line)
            self.assertEqual(m["relay"], 1)
            check_items(self, m["values"])

        # A changed value: diff and write in JSON, the values as numbers with their units.
        self.with_pickup("json.AJS", 17.5, "json-new.AJS")
        status, out, err = t.cli("diff", "json.AJS", "json-new.AJS", "--format", "json")
        self.assertEqual(status, 1, err)
        diff = json.loads(out)
        self.assertEqual(diff["count"], 1)
        self.assertEqual(diff["differences"][0], {"item": "P.0", "label": "Phase pickup", "unit": "A", "was": 15.0,
                                                  "now": 17.5, "was_text": "15.00", "now_text": "17.50"})
        status, out, err = t.cli("--relay", "1", "write", "--in", "json-new.AJS", "--yes", "--no-backup", "--format",
                                 "json", env={"TELVARA_ACCESS_WORD": "1234"})
        self.assertEqual(status, 0, err)
        written = json.loads(out)
        self.assertEqual(written["status"], 0)
        # The group whose values the relay already holds is not sent.
        self.assertEqual([(g["group"], g["result"]) for g in written["groups"]], [("P", "verified")])
        self.assertEqual(written["backup"], None)
        status, out, err = t.cli("--relay", "1", "diff", "json-new.AJS", "--format", "json")
        self.assertEqual((status, json.loads(out)["equal"]), (0, True), err)
        self.run_ok("--relay", "1", "write", "--in", "json.AJS", "--yes", "--no-backup",
                    env={"TELVARA_ACCESS_WORD": "1234"})

    def test_files_go_to_standard_output_and_bad_names_are_refused(self):
        t = self.t
        self.run_ok("--relay", "1", "read", "--out", "out.AJS")
        with open(os.path.join(t.work, "out.AJS"), "rb") as f:
            ajs = f.read()
        self.assertEqual(self.run_ok("--relay", "1", "read", "--out", "-"), ajs)
        shown = self.run_ok("show", "out.AJS", "--format", "csv")
        self.assertEqual(self.run_ok("show", "out.AJS", "--format", "csv", "--out", "-"), shown)
        self.assertEqual(self.run_ok("show", "out.AJS", "--format", "csv", "--out", "/dev/stdout"), shown)
        traced = self.run_ok("--relay", "1", "--trace", "-", "identify").decode()
        self.assertRegex(traced, r"(?m)^[0-9.]+ TX 01 ")
        self.assertIn("Model in the database: KVX1*0*A", traced)
        status, out, err = t.cli("diff", "out.AJS", "out.AJS", "--ignore", "P.0", "--ignore", "junk")
        self.assertEqual(status, 2)
        self.assertIn("--ignore junk: no such item; the items are: G.0 P.0 P.1", err)

    def test_baselines_in_git_stay_clean_and_a_change_is_named(self):
        t = self.t
        site = os.path.join(t.work, "site")
        os.makedirs(site)
        git = lambda *a: subprocess.run(["git", "-C", site] + list(a), check=True, capture_output=True, env=dict(
            t.env, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@localhost", GIT_COMMITTER_NAME="t",
            GIT_COMMITTER_EMAIL="t@localhost")).stdout.decode()
        git("init", "-q")
        with open(os.path.join(t.work, "git.csv"), "w", encoding="utf-8") as f:
            f.write("\ufeffname,port,speed,relay\nrel1,line1,9600,1\nrel2,line2,9600,1\n")
        # Into a directory whose parents are not there yet.
        self.run_ok("fleet", "backup", "--inventory", "git.csv", "--into", "site/baselines/substation")
        git("add", "-A")
        git("commit", "-qm", "first")
        status, out, err = t.cli("fleet", "backup", "--inventory", "git.csv", "--into", "site/baselines/substation",
                                 "--json", "-")
        self.assertEqual(status, 0, err)
        self.assertEqual(git("status", "--porcelain"), "")
        run = json.loads(out[out.index(b"{"):])
        self.assertEqual(run["summary"]["changed"], 0)
        self.assertEqual([r["changes"] for r in run["relays"]], [[], []])

        # One value changed on rel2: the next backup names it, and git sees just its files.
        self.with_pickup("site/baselines/substation/rel2.AJS", 20.5, "rel2-new.AJS")
        self.run_ok("--port", "line2", "--relay", "1", "write", "--in", "rel2-new.AJS", "--yes", "--no-backup",
                    env={"TELVARA_ACCESS_WORD": "1234"})
        status, out, err = t.cli("fleet", "backup", "--inventory", "git.csv", "--into", "site/baselines/substation",
                                 "--json", "report.json")
        self.assertEqual(status, 0, err)
        self.assertIn(b"rel2: changed since the last backup: 1\n  P.0 Phase pickup (A): 15.00 -> 20.50\n", out)
        self.assertNotIn(b"rel1: changed", out)
        with open(os.path.join(t.work, "report.json")) as f:
            report = json.load(f)
        by_name = {r["name"]: r for r in report["relays"]}
        self.assertEqual(by_name["rel2"]["changes"], [{"item": "P.0", "label": "Phase pickup", "unit": "A", "was": 15.0,
                                                       "now": 20.5, "was_text": "15.00", "now_text": "20.50"}])
        self.assertEqual(by_name["rel1"]["changed"], False)
        self.assertEqual(sorted(git("status", "--porcelain").splitlines()),
                         [" M baselines/substation/rel2.AJS", " M baselines/substation/rel2.txt"])
        self.run_ok("--port", "line2", "--relay", "1", "write", "--in", "site/baselines/substation/rel1.AJS", "--yes",
                    "--no-backup", env={"TELVARA_ACCESS_WORD": "1234"})

    def test_fleet_check_statuses_and_metrics(self):
        t = self.t
        t.sim("line3", "--no-drift")
        t.sim("line4", "--no-drift")
        with open(os.path.join(t.work, "st.csv"), "w") as f:
            f.write("name,port,speed,relay\nd1,line3,9600,1\nd2,line4,9600,1\n")
        self.run_ok("fleet", "backup", "--inventory", "st.csv", "--into", "st", "--metrics", "backup.prom")
        status, out, err = t.cli("--quiet", "fleet", "check", "--inventory", "st.csv", "--baseline", "st")
        self.assertEqual((status, out), (0, b""), err)
        self.with_pickup("st/d1.AJS", 18.0, "d1-new.AJS")
        word = {"TELVARA_ACCESS_WORD": "1234"}

        table = []
        def check(name):
            # One metrics file, as a timer's runs write it; each run's copy kept.
            status, out, err = t.cli("fleet", "check", "--inventory", "st.csv", "--baseline", "st", "--json",
                                     name + ".json", "--metrics", "fleet.prom")
            shutil.copy(os.path.join(t.work, "fleet.prom"), os.path.join(t.work, name + ".prom"))
            with open(os.path.join(t.work, name + ".json")) as f:
                doc = json.load(f)
            table.append((name, status, doc["summary"]["drifted"], doc["summary"]["failed"]))
            self.assertEqual(doc["summary"]["status"], status)
            return status, out, doc

        self.run_ok("--port", "line3", "--relay", "1", "write", "--in", "d1-new.AJS", "--yes", "--no-backup", env=word)
        status, out, doc = check("drift")
        self.assertEqual(status, 1, out)
        drift = doc["relays"][0]["drift"][0]
        self.assertEqual((drift["baseline"], drift["now"], drift["unit"]), (15.0, 18.0, "A"))
        t.stop("line4")
        status, out, doc = check("both")
        self.assertEqual(status, 4, out)
        self.assertIn(b"d1: drifted: 1", out)
        self.assertIn(b"d2: failed", out)
        self.run_ok("--port", "line3", "--relay", "1", "write", "--in", "st/d1.AJS", "--yes", "--no-backup", env=word)
        status, out, doc = check("failure")
        self.assertEqual(status, 3, out)
        t.sim("line4", "--no-drift")
        status, out, doc = check("same")
        self.assertEqual(status, 0, out)
        self.assertEqual(table, [("drift", 1, 1, 0), ("both", 4, 1, 1), ("failure", 3, 0, 1), ("same", 0, 0, 0)])
        print("\nfleet check statuses (run, status, drifted, failed):", *table, sep="\n  ", file=sys.stderr)

        # The metrics: promtool takes every file, and the values are the relays'.
        for name in ("backup", "drift", "both", "failure", "same"):
            with open(os.path.join(t.work, name + ".prom"), "rb") as f:
                text = f.read()
            r = subprocess.run(["promtool", "check", "metrics"], input=text, capture_output=True)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with open(os.path.join(t.work, "both.prom")) as f:
            both = metrics_samples(f.read())
        with open(os.path.join(t.work, "drift.prom")) as f:
            drifted = metrics_samples(f.read())
        self.assertEqual(sample(both, "telvara_relay_up", name="d1"), 1)
        self.assertEqual(sample(both, "telvara_relay_up", name="d2"), 0)
        self.assertEqual(sample(both, "telvara_relay_drift_items", name="d1"), 1)
        self.assertEqual(sample(both, "telvara_fleet_relays", result="failed", command="check", inventory="st"), 1)
        # The relay that failed keeps the time of its last good read, from the run before.
        self.assertEqual(sample(both, "telvara_relay_last_good_read_timestamp_seconds", name="d2"),
                         sample(drifted, "telvara_relay_last_good_read_timestamp_seconds", name="d2"))
        self.assertLess(abs(sample(both, "telvara_relay_last_good_read_timestamp_seconds", name="d1") - time.time()), 120)

        # A monitor's metrics and line protocol hold each measurement the relay gives.
        status, out, err = t.cli("fleet", "monitor", "--inventory", "st.csv", "--group", "R", "--count", "2",
                                 "--interval", "0", "--metrics", "monitor.prom")
        self.assertEqual(status, 0, err)
        with open(os.path.join(t.work, "monitor.prom"), "rb") as f:
            text = f.read()
        r = subprocess.run(["promtool", "check", "metrics"], input=text, capture_output=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        samples = metrics_samples(text.decode())
        single = json.loads(self.run_ok("--port", "line3", "--relay", "1", "monitor", "--group", "R", "--count", "1",
                                        "--format", "json"))
        for item in single["values"]:
            self.assertEqual(sample(samples, "telvara_measurement", name="d1", item="R.%d" % item["index"],
                                    label=item["label"], unit=item["unit"]), item["value"])
        self.assertEqual(sample(samples, "telvara_measurement", name="d2", item="R.4", unit="V"), 230.0)
        status, out, err = t.cli("fleet", "monitor", "--inventory", "st.csv", "--group", "R", "--count", "1",
                                 "--format", "influx")
        self.assertEqual(status, 0, err)
        lines = out.decode().splitlines()
        self.assertEqual(len([l for l in lines if l.startswith("telvara_relay,")]), 2)
        self.assertTrue(any(re.match(r"^telvara_measurement,inventory=st,name=d1,relay=1,group=R,item=R\.0,"
                                     r"label=Phase\\ A\\ current,unit=A value=5 \d{19}$", l) for l in lines), lines)
        t.stop("line3")
        t.stop("line4")

    def test_the_systemd_units_verify(self):
        units = os.path.join(self.t.prefix, "lib", "systemd", "system")
        d = tempfile.mkdtemp(dir=self.t.dir)
        names = []
        for kind in ("check", "backup"):
            for suffix in ("service", "timer"):
                with open(os.path.join(units, "telvara-fleet-%s@.%s" % (kind, suffix))) as f:
                    text = f.read()
                self.assertIn("%i", text)
                # The program of this tree in place of the package's.
                text = text.replace("/usr/bin/telvara-cli", os.path.join(self.t.bin, "telvara-cli"))
                name = os.path.join(d, "telvara-fleet-%s@substation-a.%s" % (kind, suffix))
                with open(name, "w") as f:
                    f.write(text)
                names.append(name)
        r = subprocess.run(["systemd-analyze", "verify", "--man=no"] + names, capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stderr, "")
        # The verification is a real one: a unit whose program is not there fails it (the lock's
        # program comes first; the next test runs the command lines themselves).
        with open(names[0]) as f:
            broken = f.read().replace("/usr/bin/flock", "/nonexistent/flock")
        with open(names[0], "w") as f:
            f.write(broken)
        r = subprocess.run(["systemd-analyze", "verify", "--man=no", names[0]], capture_output=True, text=True)
        self.assertNotEqual(r.returncode, 0)

    def test_the_units_check_and_backup_of_one_inventory_take_turns_on_its_lines(self):
        # Both timers fire at midnight (and at boot after a missed run), and a line is one
        # program's at a time: the second run must wait for the first, not fail on a busy port.
        t = self.t
        units = os.path.join(t.prefix, "lib", "systemd", "system")
        d = tempfile.mkdtemp(dir=t.dir)
        baseline = os.path.join(d, "state")
        os.makedirs(baseline)
        with open(os.path.join(d, "turns.csv"), "w") as f:
            f.write("name,port,speed,relay\nslow,%s,1200,1\n" % os.path.join(t.work, "slow"))
        t.sim("slow", "--no-drift", "--baud", "1200")

        def command(kind):
            with open(os.path.join(units, "telvara-fleet-%s@.service" % kind)) as f:
                line = next(l for l in f.read().splitlines() if l.startswith("ExecStart="))
            line = (line[len("ExecStart="):]
                    .replace("/usr/bin/telvara-cli", os.path.join(t.bin, "telvara-cli"))
                    .replace("$TELVARA_FLEET_OPTIONS", "--suite %s --language I" % t.suite)
                    .replace("/etc/telvara/fleet/%i.csv", os.path.join(d, "turns.csv"))
                    .replace("/var/lib/telvara/fleet/%i", baseline)
                    .replace("/var/lib/prometheus/node-exporter", d)
                    .replace("%i", "turns"))
            return shlex.split(line)

        def start(kind):
            return subprocess.Popen(command(kind), env=t.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

        first = start("backup")
        with first.stdout:
            self.assertEqual(first.wait(120), 0, first.stdout.read())
        runs = [start("check")]
        time.sleep(0.3)
        runs.append(start("backup"))
        for r in runs:
            with r.stdout:
                out = r.stdout.read()
            self.assertEqual(r.wait(120), 0, out)
        t.stop("slow")

    def test_the_installed_completion_completes_subcommands_options_groups_and_files(self):
        script = os.path.join(self.t.prefix, "share", "bash-completion", "completions", "telvara-cli")
        d = tempfile.mkdtemp(dir=self.t.dir)
        for name in ("REL1.AJS", "other.txt", "site.csv"):
            open(os.path.join(d, name), "w").close()

        def complete(*words):
            line = " ".join(shlex.quote(w) for w in words)
            r = subprocess.run(["bash", "--norc", "-c", 'source "$0"; COMP_WORDS=(%s); COMP_CWORD=%d; _telvara_cli; '
                                'printf "%%s\\n" "${COMPREPLY[@]}"' % (line, len(words) - 1), script],
                               capture_output=True, text=True, cwd=d)
            self.assertEqual(r.returncode, 0, r.stderr)
            return sorted(w for w in r.stdout.splitlines() if w)

        self.assertEqual(complete("telvara-cli", "--relay", "1", "mon"), ["monitor"])
        self.assertEqual(complete("telvara-cli", "fleet", ""), ["backup", "check", "monitor"])
        self.assertEqual(complete("telvara-cli", "fleet", "--jobs", "4", "b"), ["backup"])
        self.assertIn("--metrics", complete("telvara-cli", "fleet", "check", "--"))
        self.assertEqual(complete("telvara-cli", "--relay", "1", "read", "--group", ""), ["G", "P"])
        self.assertEqual(complete("telvara-cli", "monitor", "--group", ""), ["D", "R"])
        self.assertEqual(complete("telvara-cli", "show", ""), ["REL1.AJS"])
        self.assertEqual(complete("telvara-cli", "fleet", "backup", "--inventory", ""), ["site.csv"])
        self.assertIn("--quiet", complete("telvara-cli", "--"))

    def test_the_examples_of_the_guide_and_the_man_page_run_as_written(self):
        t = self.t
        for path, heading in ((os.path.join(SOURCE, "docs", "man", "telvara-cli.md"), "# EXAMPLES"),
                              (os.path.join(SOURCE, "docs", "guide.md"), "## telvara-cli: the relay from a shell")):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            section = text[text.index(heading):]
            block = re.search(r"\n\n((?:    .*\n)+)", section).group(1)
            lines = [l[4:] for l in block.splitlines()]
            self.assertTrue(any(l.startswith("telvara-cli") for l in lines), path)
            # Each runs in a home and a directory of its own, the simulator in the background.
            home = tempfile.mkdtemp(dir=t.dir)
            env = dict(t.env, HOME=home)
            sims = []
            try:
                for line in lines:
                    if line.startswith("telvara-sim") and line.endswith("&"):
                        args = shlex.split(os.path.expanduser(line[:-1].replace("~", home)))
                        sims.append(subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL))
                        self.assertTrue(wait_for(args[args.index("--pty") + 1]), line)
                        continue
                    r = subprocess.run(["bash", "-c", line], cwd=home, env=env, capture_output=True, timeout=120,
                                       stdin=subprocess.DEVNULL)
                    self.assertEqual(r.returncode, 0, "%s: %s\n%s%s" % (path, line, r.stdout.decode(),
                                                                         r.stderr.decode()))
            finally:
                for p in sims:
                    p.send_signal(signal.SIGTERM)
                    p.wait(10)

    def test_the_examples_of_the_other_shell_programs_man_pages_run_as_written(self):
        # Their blocks follow the heading directly; the curve's run in a module directory, where
        # crv/ is.
        t = self.t
        for page in ("telvara-config.md", "telvara-curve.md"):
            with open(os.path.join(SOURCE, "docs", "man", page), encoding="utf-8") as f:
                text = f.read()
            lines = []
            for line in text[text.index("# EXAMPLES\n"):].splitlines()[1:]:
                if not line.startswith("    "):
                    break
                lines.append(line[4:])
            self.assertTrue(lines, page)
            home = tempfile.mkdtemp(dir=t.dir)
            os.makedirs(os.path.join(home, "crv"))
            for line in lines:
                r = subprocess.run(["bash", "-c", line], cwd=home, env=dict(t.env, HOME=home), capture_output=True,
                                   timeout=120, stdin=subprocess.DEVNULL)
                self.assertEqual(r.returncode, 0, "%s: %s\n%s%s" % (page, line, r.stdout.decode(), r.stderr.decode()))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
