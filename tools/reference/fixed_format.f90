! Prints the fixed-format fields of tests/textio/fixed_format_test.cpp as
! gfortran writes them, one "|field|" per line, in the tables' order.
!   gfortran -o /tmp/fixed_format tools/reference/fixed_format.f90 && /tmp/fixed_format
program fixed_format
  use, intrinsic :: ieee_arithmetic
  implicit none
  real(8) :: negzero, denormal, pinf, ninf, qnan
  pinf = ieee_value(pinf, ieee_positive_inf)
  ninf = ieee_value(ninf, ieee_negative_inf)
  qnan = ieee_value(qnan, ieee_quiet_nan)
  negzero = -0.0d0
  denormal = 1.0d-300
  denormal = denormal * 4.9d-24  ! at run time: the smallest denormal
  ! kRealFields
  write (*, '("|",F10.3,"|")') 3.14159d0
  write (*, '("|",F10.3,"|")') -3.14159d0
  write (*, '("|",F5.0,"|")') 12.0d0
  write (*, '("|",F6.2,"|")') 0.5d0
  write (*, '("|",F3.2,"|")') 0.5d0
  write (*, '("|",F4.1,"|")') 123.4d0
  write (*, '("|",F6.2,"|")') -0.001d0
  write (*, '("|",F6.2,"|")') negzero
  write (*, '("|",F6.1,"|")') 0.25d0
  write (*, '("|",F6.1,"|")') 0.35d0
  write (*, '("|",E15.7,"|")') 123.456d0
  write (*, '("|",E15.7,"|")') -0.000123456d0
  write (*, '("|",E15.7,"|")') 0.0d0
  write (*, '("|",E15.7,"|")') 1.5d-154
  write (*, '("|",E15.7,"|")') 1.0d200
  write (*, '("|",E14.7,"|")') -1.0d0
  write (*, '("|",E13.7,"|")') -1.0d0
  write (*, '("|",E12.7,"|")') -1.0d0
  write (*, '("|",E15.7,"|")') 0.99999999d0
  write (*, '("|",G10.2,"|")') 0.5d0
  write (*, '("|",G10.2,"|")') 12.0d0
  write (*, '("|",G10.2,"|")') 99.6d0
  write (*, '("|",G10.2,"|")') 0.05d0
  write (*, '("|",G10.2,"|")') 0.0996d0
  write (*, '("|",G10.2,"|")') 0.0d0
  write (*, '("|",F6.1,"|")') 0.75d0
  write (*, '("|",F4.0,"|")') 2.5d0
  write (*, '("|",F4.0,"|")') -2.5d0
  write (*, '("|",E10.2,"|")') 0.125d0
  write (*, '("|",G12.4,"|")') 1234.5d0
  write (*, '("|",G10.2,"|")') 9.96d0
  write (*, '("|",G12.4,"|")') -1.0d100
  write (*, '("|",E8.2,"|")') 1.0d100
  write (*, '("|",E9.2,"|")') 1.0d-100
  write (*, '("|",E15.7,"|")') denormal
  write (*, '("|",E15.7,"|")') pinf
  write (*, '("|",E15.7,"|")') ninf
  write (*, '("|",E15.7,"|")') qnan
  write (*, '("|",E6.2,"|")') ninf
  ! IntegerAndTextFields
  write (*, '("|",I5,"|")') 42
  write (*, '("|",I5,"|")') -42
  write (*, '("|",I5.3,"|")') 7
  write (*, '("|",I3,"|")') 12345
  write (*, '("|",I5,"|")') 0
  write (*, '("|",I5.3,"|")') -7
  write (*, '("|",I5.0,"|")') 0
  write (*, '("|",A5,"|")') 'ab'
  write (*, '("|",A3,"|")') 'abcdef'
  write (*, '("|",A,"|")') 'ab  '
  write (*, '("|",3X,A,2X,"x","|")') 't'
end program fixed_format
