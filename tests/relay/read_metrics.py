"""Reads the relay's /metrics text from stdin with the Prometheus client's own parser and prints one line per
sample, `name{label="value",...} number`, labels sorted; exits non-zero on text the parser refuses."""
import sys

from prometheus_client.parser import text_string_to_metric_families

for family in text_string_to_metric_families(sys.stdin.read()):
    print(f"# {family.name} {family.type}")
    for sample in family.samples:
        labels = ",".join(f'{key}="{value}"' for key, value in sorted(sample.labels.items()))
        print(f"{sample.name}{{{labels}}} {sample.value!r}" if labels else f"{sample.name} {sample.value!r}")
