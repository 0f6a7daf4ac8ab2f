# Port Pirie annual maximum sea levels, 1923-1987 (65 values; Coles 2001,
# section 3.4.1), from R package evd's data set `portpirie` (Debian r-cran-evd).
# Writes the data-file fixture tests/engine/data/portpirie.nvd (GEV, no prior,
# no rating error) and prints the maximum-likelihood points the search tests
# freeze: GEV and Gumbel by evd's fgev, refined with a tight BFGS tolerance.
#
#   Rscript tools/reference/portpirie.R tests/engine/data/portpirie.nvd
library(evd)
data(portpirie)
args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) > 0) args[1] else "portpirie.nvd"

e14 <- function(x) {
  # E14.7 as the data file writes it: " 0.4030000E+01"
  ex <- ifelse(x == 0, 0, floor(log10(abs(x))) + 1)
  m <- x / 10^ex
  sprintf("%14s", sprintf("%.7fE%+03d", m, ex))
}
e15 <- function(x) sprintf(" %s", e14(x))
i5 <- function(i) sprintf("%5d", i)
pad <- function(s, w) formatC(s, width = -w)

lines <- c(
  paste0(pad("NIVRA data file", 15), i5(310)),
  pad("Port Pirie annual maximum sea level", 70),
  pad("1923-1987, R package evd", 70),
  paste0(i5(4), i5(1), e15(0), i5(1), i5(0), i5(0), e15(500)),
  pad("Sea level", 20),
  pad("m", 10),
  i5(0),
  i5(length(portpirie)))
years <- 1923:1987
for (i in seq_along(portpirie)) lines <- c(lines, paste0(e14(portpirie[i]), i5(0), i5(years[i])))
lines <- c(lines, paste0(i5(0), "  10.00   0.50  50.00", i5(0), " -0.100000E+01"), i5(0))
# Prior block: all five models, means then the rows of correlations and sd.
counts <- c(2, 3, 2, 3, 3)
for (p in counts) {
  lines <- c(lines, paste(e15(rep(0, p)), collapse = ""))
  for (k in 1:p) lines <- c(lines, paste(e15(c(rep(0, k - 1), 1)), collapse = ""))
}
writeLines(lines, out)

ctl <- list(reltol = 1e-14, maxit = 10000)
gev <- fgev(portpirie, method = "BFGS", control = ctl)
gum <- fgev(portpirie, shape = 0, method = "BFGS", control = ctl)
cat("evd", as.character(packageVersion("evd")), "\n")
cat(sprintf("GEV loc %.10f scale %.10f shape %.10f  loglik %.10f\n",
            gev$estimate[1], gev$estimate[2], gev$estimate[3], -gev$deviance / 2))
cat(sprintf("Gumbel loc %.10f scale %.10f  loglik %.10f\n",
            gum$estimate[1], gum$estimate[2], -gum$deviance / 2))
