"""Kintrace from Python on the DREAM4 10-gene tables: tables -> time courses -> run -> links ->
scores. Run from the source folder: PYTHONPATH=build/python python3 examples/from_python.py"""

import pandas as pd

import kintrace

folder = "../shared/data/sources/dream4_timeseries_and_gold"
table = pd.read_csv(f"{folder}/insilico_size10_1_timeseries.tsv", sep="\t",
                    float_precision="round_trip")
# Five time courses of 21 points, one every 50 minutes.
frames = []
for k in range(5):
    frame = table.iloc[21 * k:21 * (k + 1)].copy()
    frame.index = pd.Index(range(0, 1001, 50), name="Time")
    frames.append(frame)

# Linear levels; the few measured zeros are raised to 5e-8 before the log2 is taken.
data = kintrace.TimeCourses.from_frames(frames, floor=5e-8)
run = kintrace.infer(data)
print(run.edges().head())

# The gold standard is DREAM's list of (regulator, target, 0/1), which evaluate reads as it is.
scores = kintrace.evaluate(run, f"{folder}/insilico_size10_1_goldstandard.tsv")
print(f"AUROC {scores.auroc:.6f}  AUPR {scores.aupr:.6f}")
