! <head>
! Kolvex Trellan Template
<A,"a" , number ,"C"><a,x> > <B,"",String,"c"><open