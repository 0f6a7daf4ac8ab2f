// Plotting positions of gauged flows and censored-record thresholds
// (Cunnane's (r - 0.4)/(N + 0.2) on a record length that counts the censored
// years, with the historical information spread over the gauged ranks), and
// the deviates of the probability-plot scales.
//
// Plot types: 1, 2 normal deviate (PPND); 3, 4, 6 Gumbel reduced variate
// -ln(-ln p); 5, 7 exponential deviate -ln(1 - p); 0 or less (GETPLOTPOS
// only) the probability itself. Faults: "f-getDeviateValue/Wrong plot type",
// "f-plotPosDP/Rank < 1", "f-plotPosDP/Rank > n".
#pragma once

void GETDEVIATEVALUE(int plotType, double p, double& deviate);
// flowPositions[i] belongs to the (i+1)-th largest flow, thresholdPositions[j]
// to record j.
void GETPLOTPOS(int n, int nh, const int* yearsAbove, const int* yearsBelow, const double* flows,
                const double* thresholds, double* flowPositions, double* thresholdPositions,
                int plotType);
void PLOTPOSDP(double recordLength, double rank, double& p);
// The number (from 1) of the first censored record whose threshold GETPLOTPOS
// could give no position (its rank would stop the fit with "f-plotPosDP/Rank
// < 1"), or 0 when every flow and threshold has one; the same arithmetic. It
// happens only to a threshold below every gauged flow when no record at or
// below it has years below its threshold: the threshold then ranks after
// the whole record.
int censoredRecordWithoutPosition(int n, int nh, const int* yearsAbove, const int* yearsBelow,
                                  const double* flows, const double* thresholds);
void PLOTPOS(int n, int rank, double& p);
